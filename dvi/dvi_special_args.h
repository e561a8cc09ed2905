// Reading the arguments of specials: keyword=value pairs of html anchors,
// the dvips keywords of psfile figures, and the position of source
// specials.
#pragma once

#include <cstdint>
#include <string>

#include "dvi/dvi_draw.h"

// The text from `from` on without its leading blanks (bytes up to ' ');
// empty when nothing else is left.
std::string Special_Skip_Blanks(const std::string& text, size_t from = 0);

// Whether text begins with prefix, letter case aside.
bool Special_Starts_With_Nocase(const std::string& text, const char* prefix);

// The next pair of `text` from `*pos`: blanks skipped; the end or '>'
// ends the pairs (false). The key runs to a blank or '='; then blanks, an
// optional '=' and blanks; the value is quoted by ' or " (to the matching
// quote) or runs to the next blank. A key without '=' has no value
// (`has_value` false).
bool Next_Keyword_Value(const std::string& text, size_t* pos, std::string* key,
                        std::string* value, bool* has_value);

// The psfile keywords in the order of their index in DVI_Figure::values.
enum DVI_PSfile_Keyword : int {
    PSFILE_HOFFSET, PSFILE_VOFFSET, PSFILE_HSIZE, PSFILE_VSIZE, PSFILE_HSCALE, PSFILE_VSCALE,
    PSFILE_ANGLE, PSFILE_LLX, PSFILE_LLY, PSFILE_URX, PSFILE_URY, PSFILE_RWI, PSFILE_RHI,
    PSFILE_CLIP, PSFILE_KEYWORD_COUNT
};
const char* DVI_PSfile_Keyword_Name(int keyword);

// Reads the keywords of a psfile special (the whole text) into `figure`
// (defaults: scales 100, bounding box 0 0 612 792) and `file`; an unknown
// first word that names a readable file is taken as the file. Returns how
// many of llx, lly, urx, ury were given.
int Parse_PSfile_Special(const std::string& text, DVI_Figure* figure, std::string* file);

// A "src:" special's argument: the line first, then an optional blank and
// the file, as TeX Live's engines write it ("src:42 chapter.tex",
// "src:42chapter.tex"). False when it does not start with a digit.
bool Parse_Src_Argument(const std::string& argument, int* line, std::string* file);

// An "om:lines=..." special's argument: the digits just before the last
// ';', preceded by ',', give the line. False when malformed.
bool Parse_Om_Lines(const std::string& value, int* line);
