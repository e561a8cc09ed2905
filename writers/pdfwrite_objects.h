// Indirect objects: the object index from which the cross-reference table
// is written, the start of an object, and stream data that passes through
// the encryption filter on its way to the file.
#pragma once

#include <cstdint>

#include "ps/stream.h"

constexpr int PDF_INDEX_CHUNK_OBJECTS = 1024;

// Offsets of the objects number * 1024 .. number * 1024 + 1023; 0 means
// the object was never started. Chunks live in the writer's pool.
struct PDFObjectIndexChunk {
    PDFObjectIndexChunk* next;
    int32_t number;
    uint32_t offsets[PDF_INDEX_CHUNK_OBJECTS];
};

// Chunk 0 with every offset 0, at StartDoc; false when the pool is out.
bool PDFIndex_Start();
// The recorded offset of object n, 0 when none.
uint32_t PDFIndex_Offset(int n);

// Records the object stream's position as object n's offset, writes
// "n 0 obj" and makes n the current object (also for encryption).
void PDFWrite_BeginObject(int n);
// Where a resource's dictionary starts: in PostScript output the
// definition of the name prefix followed by `number` ("/Func3 "), in PDF
// output the object `object`.
void PDFWrite_BeginResource(const char* prefix, int number, int object);
// A new object number.
int PDFWrite_NewObject();

// Copies the pending BufferWrite chunks into target, through the
// encryption filter keyed for object when encryption is on. 0, or the
// filter's error when it cannot be opened.
int32_t PDFWrite_FlushStream(PSStream* target, int object);
