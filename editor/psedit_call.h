// The calling convention of the editor's operators: operands are checked
// from the top of the operand stack before anything changes (count, then
// types, then the current buffer or view, then ranges), so a failing
// operator leaves the stack exactly as it found it.
#pragma once

#include <cstdint>

#include "ps/operator_call.h"

struct TextBuffer;
struct Viewport;

struct EditCall : PSOperatorCall {
    // 0 when the top n operands are there and all integers, else the error.
    int32_t need_integers(int n) const;
    // 0 when n more objects fit after popping pops of them.
    int32_t need_room(int pops, int n) const;
};

// A string operand.
inline bool PSEdit_IsString(const PSObject& o) { return PS_typeof(o) == PS_STRING; }

// The current buffer and view, validated: none when they were killed or
// detached by code outside the family since they were made current.
TextBuffer* PSEdit_Buffer();
Viewport* PSEdit_View();
