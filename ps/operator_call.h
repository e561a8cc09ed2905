// What an operator of a family outside the core gets when it is called:
// its frame, its operator object and the operand count at entry. Operands
// are checked before anything is popped, so a failing operator raises its
// error with the stack exactly as it found it.
#pragma once

#include <cstdint>

#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/opstack.h"

struct PSOperatorCall {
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

    // Pops n operands (after every check has passed).
    void pop(int n) const { PS_ocount = count - n; }
};
