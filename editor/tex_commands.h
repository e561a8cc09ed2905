// Control sequences and arguments of a TeX text: reading the command at a
// position, skipping a braced or an optional argument, and keeping a
// control word apart from letters typed right after it.
//
// Names are handed back as copies: a pointer into a line would dangle
// after the next edit.
#pragma once

#include <string>

#include "editor/tex_stream.h"

// Skips blanks (space, tab, line end) from start; at a '{' walks to the
// '}' that closes it (plain braces, no escapes) and gives the position
// after it. False at any other character or when end comes first.
bool Skip_TeXArgument(TextBuffer* buffer, TeXPos start, TeXPos end, TeXPos* after);

// Skips an optional argument whose delimiters are given in pairs of an
// opening and a closing character ("[]()"). *answer is the position after
// the argument, or start when there is none or it does not close (both
// reported). Returns 0, or "rangecheck" for an odd delimiter string.
int Skip_TeXOptArg(TextBuffer* buffer, TeXPos start, TeXPos end, const std::string& delimiters,
                   TeXPos* answer);

// Skips blanks, then reads the control sequence at an escape: the escape
// with its run of letters, or with the one character after it; an escape
// that ends its line gives the escape and a blank, and the position is the
// start of the next line. False when no escape comes before end.
bool Scan_TeXCommand(TextBuffer* buffer, TeXPos start, TeXPos end, TeXPos* after,
                     std::string* name);

// The control word that ends just before col, blanks between allowed.
bool Check_TeXCommand(TextBuffer* buffer, int line, int col, std::string* name);

// When col splits a control word from letters typed after it, inserts a
// blank there. Gives the position after the blank, or (line, col).
TeXPos Split_MergedTokens(TextBuffer* buffer, int line, int col);
