// The bodies of the editor's operators, grouped by the file that holds
// them. Each takes its operands from the operand stack and returns 0 or
// the result of raising an error (the stack then as it was on entry).
#pragma once

#include "editor/psedit_call.h"

using PSEditBody = int32_t (*)(const EditCall&);

// One operator of a group: its name and body.
struct PSEditOp {
    const char* name;
    PSEditBody body;
};

// Each group lists its operators; the family's name table orders them.
struct PSEditGroup {
    const PSEditOp* ops;
    int count;
};
PSEditGroup PSEdit_ViewOps();      // cursor, scroll origin, regions, sizes
PSEditGroup PSEdit_LineOps();      // lines, positions and searches
PSEditGroup PSEdit_EditOps();      // insertion, deletion, files, clipboard
PSEditGroup PSEdit_BufferOps();    // the buffer list and buffer files
PSEditGroup PSEdit_WindowOps();    // views and their windows
PSEditGroup PSEdit_TableOps();     // character tables
PSEditGroup PSEdit_DisplayOps();   // palette, font, margins, marks
PSEditGroup PSEdit_UndoOps();
PSEditGroup PSEdit_SpellOps();     // spelling and the TeX line parser
PSEditGroup PSEdit_TeXScanOps();   // TeX groups, commands, tabulars

// Shared helpers of the bodies.
// Pushes a position (two integers).
void PSEdit_pushpos(int line, int column);
