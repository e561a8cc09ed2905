// Name ids: every name text maps to one 32-bit id.
//
// One- and two-letter names made of 'A'..'z' and the glyph names "uniXXXX"
// (upper-case hexadecimal) get ids computed from their letters; all other
// names are numbered from 68959 upwards in one name pool that grows as
// names come; names are never removed from it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t PS_NAME_FIRST_POOLED = 68959;
// The pool's bounds, in names and in bytes of their texts: a program that
// makes names without end is stopped there instead of taking the
// process's memory. A new text beyond them is posted as "Name Pool
// overfull" and refused with PS_NAME_POOL_FULL, never given the id of
// another name; the caller raises "limitcheck".
constexpr size_t PS_NAME_POOL_LIMIT = size_t{1} << 20;
constexpr size_t PS_NAME_POOL_TEXT_LIMIT = size_t{64} << 20;
constexpr int32_t PS_NAME_POOL_FULL = INT32_MIN;

// Interns a NUL-terminated text. mode 1 keeps a copy, mode 0 keeps the
// caller's pointer (which must then live for ever), a negative mode only
// looks up and returns mode itself when the text is not known. The empty
// text is id 0. A new text the pool has no room for gives
// PS_NAME_POOL_FULL (only when mode is 0 or 1).
int32_t PS_intern(const char* text, int mode);

// The same for length bytes, which may hold any byte value including NUL.
int32_t PS_intern_bytes(const char* text, size_t length, int mode);

// The text of a name. Computed names are written into one static buffer
// that the next call overwrites; pooled names return their stored text.
// An unknown id gives "*Unknown*" after a line on the standard error.
const char* PS_namestring(int32_t id);

// The text and its exact length (pooled names may contain NUL bytes).
const char* PS_nametext(int32_t id, size_t* length);

// Number of names in the pool.
size_t PS_namepool_count();
