// The TrueType operator family of the prologs: converting Type 1 fonts
// (converttoTTF), renaming TrueType fonts (editTTF), reading their names,
// metrics and descriptions, and installing converted fonts for the
// system's text drawing (AddFontResource and the pool of installed fonts).
#pragma once

#include <cstdint>

#include "ps/exec.h"

extern const PSOpName TTF_OperatorNames[];

// The family row for the program's family table.
PSOpFamily TTF_Family();

// Operator ids 0-11 in the order of TTF_OperatorNames; any other id gives
// "unregistered". On an error the operands stay as they were.
int32_t TTF_Dispatch(int index, PSExecFrame* frame, PSObject* object);

// Paths are copied into a buffer of this size: a path of this length or
// more is refused by the operators that read fonts.
constexpr int TTF_PATH_BUFFER = 260;
