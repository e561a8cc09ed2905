// The calling convention of the editor's operators: operands are checked
// from the top of the operand stack before anything changes (count, then
// types, then the current buffer or view, then ranges), so a failing
// operator leaves the stack exactly as it found it.
#pragma once

#include <cstdint>

#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/opstack.h"

struct TextBuffer;
struct Viewport;

struct EditCall {
    PSExecFrame* frame;
    PSObject* op;
    int count;  // operands on entry

    // Raises error with the stack put back to its entry depth.
    int32_t fail(int32_t error) const { return PS_raise(error, frame, op, count); }

    // The object depth places below the top (0 is the top).
    PSObject& at(int depth) const { return PS_ostack[count - 1 - depth]; }
    int type(int depth) const { return at(depth).type & PS_TYPE_MASK; }
    int32_t integer(int depth) const { return at(depth).value.integer; }

    // 0 when the top n operands are there and all integers, else the error.
    int32_t need_integers(int n) const;
    // 0 when n more objects fit after popping pops of them.
    int32_t need_room(int pops, int n) const;

    // Pops n operands (after every check has passed).
    void pop(int n) const { PS_ocount = count - n; }
};

// A string operand.
inline bool PSEdit_IsString(const PSObject& o) { return PS_typeof(o) == PS_STRING; }

// The current buffer and view, validated: none when they were killed or
// detached by code outside the family since they were made current.
TextBuffer* PSEdit_Buffer();
Viewport* PSEdit_View();
