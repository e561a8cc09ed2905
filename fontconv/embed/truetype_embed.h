// TrueType fonts into the writer's PDF: a Type 42 font (a TrueType font
// wrapped in a PostScript dictionary, its file in the strings of sfnts)
// embedded as a FontFile2 stream.
#pragma once

#include <cstdint>

#include "ps/dict.h"
#include "ps/stream.h"

// Appends every string of the sfnts array to out: the bytes written. A
// value that is not an array gives "ERROR: invalid type of sfnts" and 0;
// an element that is not a string "ERROR: invalid type of sfnts
// component." and is left out.
uint32_t JoinSfnts(PSDict* font, const PSObject& sfnts, PSStream* out);

// The key under which a font descriptor refers to the embedded file.
constexpr const char* PDF_TRUETYPE_FILE_KEY = "FontFile2";

// Writes the font's file as a stream object of the current PDF document
// (compressed when the writer compresses): its object number, or 0 after
// "WARNING: Inconsistent font: " when the font has no usable sfnts or no
// Encoding. On success *fileKey (when given) is PDF_TRUETYPE_FILE_KEY for
// the caller's font descriptor.
int PDFWrite_StoreTrueType(PSDict* font, const char* fontName, const char** fileKey);
