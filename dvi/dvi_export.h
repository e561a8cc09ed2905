// Writing the TeX engine's in-memory DVI data as a standalone DVI file.
#pragma once

#include <cstdint>
#include <string>

#include "dvi/dvi_document.h"

// The engine keeps preamble and pages only; the export copies them command
// by command, adds the colour and background specials the engine keeps
// aside, writes a font definition before the first use of every font whose
// definition the data lacks, and ends the file with a postamble. Returns
// the number of engine bytes consumed, or 0 on failure (not the engine
// document, or the file cannot be written).
int64_t Export_DVI(const DVI_Document* document, const std::string& path);
