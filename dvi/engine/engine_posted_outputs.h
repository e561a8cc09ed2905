// The engine's outputs (its terminal, its files, the errors it reports)
// taken without a round trip to the GUI thread: the engine is answered at
// once from the record as the output callback would leave it, and the
// callback itself runs later on the GUI thread, in the order the engine
// wrote, on a record of the program's own that mirrors the engine's. A
// document's first questions come while the program paints its window for
// the first time; its banner and log no longer wait for that.
//
// The engine's terminal positions count from where it first wrote in the
// console (its mirror adds where that was), so that the engine never needs
// the console's length.
#pragma once

#include "dvi/dvibuf.h"

namespace TeXLink {

int Posted_Output_Open(TeXFileRec* file, int32_t position);
int Posted_Output_Write(TeXFileRec* file, const char* data, int length);
int Posted_Output_Seek(TeXFileRec* file, int32_t position);
int Posted_Output_Close(TeXFileRec* file, int keep);
int Posted_File_ReVersion(const char* name, int old_version, int new_version, int kill);
int Posted_Error_Hook(const char* file, int line, int column);

}  // namespace TeXLink
