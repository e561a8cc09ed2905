// The tracked allocator: every block is recorded with its size so that
// leaks and frees of unknown blocks are reported through PS_Message.
//
// The names live in the project namespace so that nothing here interposes
// on a C library of the same names (libiberty's xmalloc, for instance) for
// wx or fontconfig. All calls are thread-safe: the editor allocates one
// block per line from any thread that loads a file.
#pragma once

#include <cstddef>

namespace pellix {

// Returns a block of size bytes (a recorded block even for size 0), or
// nullptr after posting "ERROR: Out of memory on malloc of <size> for <tag>".
// When the record table is full the block is still handed out but not
// recorded ("ERROR: Too many allocated memory for <tag>"); such a block
// cannot be given back with xfree.
void* xmalloc(size_t size, const char* tag);

// Frees a recorded block and returns 0. A null block ("ERROR: Try to
// deallocate NULL at <tag>") or a block the table does not know ("ERROR:
// xfree can't find chunk in <tag>") is reported, not freed, and gives -1.
int xfree(void* block, const char* tag);

// A recorded copy of s (the tag is s itself); nullptr after "ERROR: Out of
// memory in strdup: <s>".
char* xstrdup(const char* s);

// Figures of the table: blocks recorded now and their total size.
size_t xalloc_blocks();
size_t xalloc_bytes();

// Most blocks the table records at once.
constexpr size_t XALLOC_MAX_BLOCKS = 1048576;

}  // namespace pellix
