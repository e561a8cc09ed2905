// The calling convention of the GUI operators: the operand count and
// types are checked before anything is popped, so a failing operator
// leaves the operand stack as it found it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/opstack.h"

// Operand kinds a check accepts; GUI_TEXT is a string or a unicode string.
constexpr int GUI_TEXT = 0x100;

struct GuiCall {
    PSExecFrame* frame;
    PSObject* op;
    int count;  // operands on entry

    // Raises error with the stack put back to its entry depth.
    int32_t fail(int32_t error) const { return PS_raise(error, frame, op, count); }

    // The object depth places below the top (0 is the top).
    PSObject& at(int depth) const { return PS_ostack[count - 1 - depth]; }
    int type(int depth) const { return at(depth).type & PS_TYPE_MASK; }
    int32_t integer(int depth) const { return at(depth).value.integer; }
    bool boolean(int depth) const { return at(depth).value.word != 0; }

    // 0 when the operands are there with these types, listed bottom to
    // top; else "stackunderflow" or "typecheck".
    int32_t need(std::initializer_list<int> types) const;

    void pop(int n) const { PS_ocount = count - n; }
};
