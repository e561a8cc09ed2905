// The operand stack. Operator code reads operands from the top in place,
// pops by lowering PS_ocount and pushes by storing at PS_ocount; on an
// error it puts the count back to its value at entry.
#pragma once

#include <cstdint>

#include "ps/object.h"

constexpr int PS_OSTACK_SIZE = 16384;
// From this many objects on, executing anything raises "stackoverflow".
constexpr int PS_OSTACK_EXEC_LIMIT = 16378;

extern PSObject* PS_ostack;
extern int PS_ocount;

// Counts pops that found no usable operand; PS_exec clears it before
// every operator and a non-zero count afterwards means "typecheck".
extern int PS_popmiss;

// Allocates the stack (once). False when memory runs out.
bool PS_InitOperandStack();

inline PSObject& PS_top(int depth = 0) { return PS_ostack[PS_ocount - 1 - depth]; }

// Push one object; 1 after "PS Emulation value stack overflow" when the
// stack is full, else 0.
int PS_push(const PSObject& object);
int PS_push_int(int32_t value);
int PS_push_real(float value);
// Returns nothing, so callers need not check it; on a full stack the
// boolean is dropped after the overflow message.
void PS_push_bool(bool value);
// A string of strlen(text) bytes; with copy the bytes and a NUL go into
// the current VM, else the object points at the caller's text. 1 after
// "PS-ERROR: operand stack overflow" when the stack is full.
int PS_push_string(const char* text, int copy);

// The popped object (readable until the next push), or none after "PS
// Emulation arithmetic stack underflow<text>" with a counted miss.
PSObject* PS_pop(const char* text);
// 0 on an empty stack; a non-boolean is popped and gives 0 after a message.
int PS_pop_bool();
// The top integer or real as a float, popped. Empty: a counted miss and
// 0.1234567. Another type: a message, a counted miss, 0.12345 and the
// object stays on the stack.
float PS_pop_number(const char* text);
// Pops a string and returns a NUL-terminated copy from the tracked
// allocator (tag "PopString") that the caller frees; none, popping
// nothing, when the top is not a string.
char* PopString();
