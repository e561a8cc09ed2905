// Readers of TrueType and OpenType font files for the operators that load
// installed or converted fonts.
//
// Bad input never ends the program: a file that cannot be opened, lacks a
// table the request needs, or ends early gives none after a message
// ("TTF-Load-ERROR: Unexpected EOF" for a cut file).
#pragma once

#include "fontconv/truetype/ttf_font.h"
#include "ps/object.h"

struct PSDict;

// The whole font as table records, for changing a table and writing the
// font again with MakeTTF_Write. The caller releases it with TTF_FreeFont.
TTFFont* ttf_load(const char* path);

// A dictionary from each glyph's key (its name, or without names its
// character code) to its advance width (widths) or its glyph index.
// encoding: none, a plain 256-element encoding, or a two-level one (an
// array of 256-element arrays indexed by the code's high byte).
PSDict* ttf_loadmetrics(const char* path, const PSObject* encoding, bool widths);

// A dictionary describing the font: name strings, numGlyphs, unitsPerEm,
// macStyle, OS/2 classification, "CMap" rows and "Post" glyph names.
PSDict* ttf_info(const char* path);
