// The byte streams the editing operations read from and write to.
//
// The engine reads insertions from a ByteSource and writes regions to a
// ByteSink, so that the interpreter's streams, memory blocks and files can
// all feed it through a small adapter.
#pragma once

struct ByteSource {
    // Fills up to max bytes; returns the count, 0 at the end, < 0 on error
    // (treated as the end).
    int (*read)(void* context, unsigned char* bytes, int max);
    void* context;
};

struct ByteSink {
    // Takes count bytes; returns the count taken (fewer stops the writer).
    int (*write)(void* context, const unsigned char* bytes, int count);
    void* context;
};

// A source over a memory block; the block must outlive the source's use.
struct MemorySource {
    const unsigned char* bytes;
    int length;
    int position;
};
ByteSource buf_memorysource(MemorySource* state, const void* bytes, int length);
