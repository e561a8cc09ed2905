// The calling convention of the GUI operators: the operand count and
// types are checked before anything is popped, so a failing operator
// leaves the operand stack as it found it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ps/operator_call.h"

// Operand kinds a check accepts; GUI_TEXT is a string or a unicode string.
constexpr int GUI_TEXT = 0x100;

struct GuiCall : PSOperatorCall {
    // 0 when the operands are there with these types, listed bottom to
    // top; else "stackunderflow" or "typecheck".
    int32_t need(std::initializer_list<int> types) const;
};
