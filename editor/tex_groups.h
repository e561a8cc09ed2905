// Group structure of a TeX text without a TeX parser: braces,
// \begin and \end, \left and \right, \( and \) counted over the character
// stream between two positions, read through the editor's catcodes.
#pragma once

#include "editor/tex_stream.h"

// The net group depth from the first position to the second; the walk
// stops at the first point where the depth is negative and gives it. 0
// means balanced.
int Check_TeXGroups(TextBuffer* buffer, int line1, int col1, int line2, int col2);

// Result codes of Scan_TeXGroup.
enum : int {
    TEXGROUP_NONE = 0,         // no enclosing structure; positions unchanged
    TEXGROUP_INSIDE = 1,       // the inside of the enclosing brace group
    TEXGROUP_COMMAND = 2,      // a brace group widened to its command
    TEXGROUP_ENVIRONMENT = 3,  // an environment, \left..\right or \(..\) with its delimiters
};

// Expands the selection (start, end) to the structure that encloses it.
// Posts "Prescan Flag = n"; with tex_scantrace set, also one "Scan CS: "
// line per character of the backward command scan.
int Scan_TeXGroup(TextBuffer* buffer, TeXPos* start, TeXPos* end);
extern bool tex_scantrace;

// Widens the region in place until its groups balance: 0 when balanced,
// negative when a closer has no opener before it in the buffer, positive
// when the buffer ends inside an open group.
int Scan_BalanceRegion(TextBuffer* buffer, int* line1, short* col1, int* line2, short* col2);

// Deletes the region when it is balanced, keeping a control word apart
// from a letter that would follow it. Returns the characters removed less
// the blank inserted, 0 when refused.
int Scan_DeleteRegion(TextBuffer* buffer, int line1, int col1, int line2, int col2);
