// The engine's lookups of its inputs, answered on the engine's thread
// where the answer needs no buffer: a name no buffer holds that the
// buffers do not serve (a class, a package, a font's metrics) or that the
// document's folder does not hold either is the engine's to find, and the
// document the call starts with was bound to its buffer on the GUI thread
// before the call. Every other lookup goes to the GUI thread as before.
// The program starts painting its window as the engine reads the
// document's preamble: the lookups of its packages no longer wait for it.
#pragma once

#include <string>

#include "dvi/dvibuf.h"

namespace TeXLink {

// Input_Open as the engine calls it, from any thread.
int Lookup_Input(TeXFileRec* file);

// On the GUI thread, before the call that typesets `name` (a name as the
// engine asks for it): its buffer is brought up to date and its first
// lines read ahead, so that the engine's lookups (a cold engine looks for
// it twice) and first reads of it are answered on its own thread while the
// buffer is not edited. Nothing when no buffer holds it. Forgotten after
// the call: a later lookup looks at the file on disk again.
void Prepare_Document_Input(const std::string& name);
void Forget_Prepared_Document();

// On the GUI thread: the buffers' names as the lookups compare them, read
// again when a buffer was made, renamed or destroyed since.
void Keep_Buffer_Names();

}  // namespace TeXLink
