// The three forms of source specials, read for the source search and the
// stop points:
//   compact (the incremental engine's): ':' or ';' (';' in math), column
//     - 1, optionally '+' and a column step, optionally ':' and the line,
//     optionally ':' and the file name (an empty name after the ':'
//     forgets the file);
//   "src:LINE FILE" (TeX Live's -src-specials);
//   "om:lines=..." with the file in double quotes and the line before the
//     last ';', and "om:col=N".
#pragma once

#include <string>

enum class SourceSpecialKind { None, Compact, Src, OmLines, OmColumn };

struct SourceSpecial {
    SourceSpecialKind kind = SourceSpecialKind::None;
    int line = -1;          // -1: not given
    int column = -1;        // -1: not given
    int step = 1;           // compact: how far each character moves the column
    bool math = false;      // compact: written inside a formula
    bool names_file = false;
    std::string file;
};

// None for a text of none of these forms or a malformed one.
SourceSpecial Parse_Source_Special(const std::string& text);

// Whether two source file names name the same file: '\' and '/' are the
// same, "./" parts are dropped and a relative name is taken in `folder`
// (which ends in '/').
bool Same_Source_File(const std::string& a, const std::string& b, const std::string& folder);
