// The writer's document state and the pool its records live in: the one
// piece that the writer and the font embedders both write through.
#include "writers/pdfwrite_state.h"

#include <cstring>

#include "ps/stream.h"

PDFWriteState PDFWrite;

void* PDFWrite_AllocArray(uint32_t count, uint32_t size) {
    void* block = VM_Alloc(&PDFWrite.pool, count, size);
    if (block) std::memset(block, 0, static_cast<size_t>(count) * size);
    return block;
}

void* PDFWrite_Alloc(uint32_t size) { return PDFWrite_AllocArray(1, size); }

void PDFWrite_KeepStream(int index) {
    if (index >= 0) PS_fileptr(index)->level = 0;
}

char* PDFWrite_CopyText(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(PDFWrite_Alloc(static_cast<uint32_t>(n + 1)));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}
