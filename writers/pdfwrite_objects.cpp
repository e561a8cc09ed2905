/*
 * Hands out object numbers, records where each started object lies in the output, and passes
 * buffered stream data on to its target. Offsets are kept in a linked list of fixed-size chunks,
 * which starts with chunk 0 and gains others as higher numbers are begun. Starting an object also
 * sets the encryption key, so it has to come before the object's encrypted content.
 */
#include "writers/pdfwrite_objects.h"

#include "ps/filter.h"
#include "ps/message.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"

namespace {

// Object 2500 is in chunk 2 at slot 452. Chunks are added at the head in whatever order they are
// needed, so the number has to be compared.
PDFObjectIndexChunk* find_chunk(int32_t number) {
    for (PDFObjectIndexChunk* c = PDFWrite.index; c; c = c->next)
        if (c->number == number) return c;
    return nullptr;
}

PDFObjectIndexChunk* new_chunk(int32_t number) {
    auto* chunk = static_cast<PDFObjectIndexChunk*>(PDFWrite_Alloc(sizeof(PDFObjectIndexChunk)));
    if (!chunk) return nullptr;
    chunk->number = number;
    chunk->next = PDFWrite.index;
    PDFWrite.index = chunk;
    return chunk;
}

}  // namespace

bool PDFIndex_Start() {
    PDFWrite.index = nullptr;
    return new_chunk(0) != nullptr;
}

uint32_t PDFIndex_Offset(int n) {
    if (n < 0) return 0;
    const PDFObjectIndexChunk* chunk = find_chunk(n / PDF_INDEX_CHUNK_OBJECTS);
    return chunk ? chunk->offsets[n % PDF_INDEX_CHUNK_OBJECTS] : 0;
}

void PDFWrite_BeginObject(int n) {
    PSStream* s = PDFWrite.object_stream;
    if (!s || n <= 0) return;
    PDFObjectIndexChunk* chunk = find_chunk(n / PDF_INDEX_CHUNK_OBJECTS);
    if (!chunk) {
        PS_Message("PDFWrite-WARNING: Create new chunk of PDF object index", "");
        chunk = new_chunk(n / PDF_INDEX_CHUNK_OBJECTS);
    }
    // Without a chunk the object is still written; the table lists it free.
    if (chunk) chunk->offsets[n % PDF_INDEX_CHUNK_OBJECTS] = static_cast<uint32_t>(PS_fileposition(s));
    // The offset above must be taken before this, since it has to point at the first digit of the
    // object number.
    PDFWrite_PutInt(s, n);
    PDFWrite_PutString(s, " 0 obj\n");
    PDFWrite.current_object = n;
    if (PDFWrite.encrypt) PDFCrypt_ObjectKey(n);
}

void PDFWrite_BeginResource(const char* prefix, int number, int object) {
    if (PDFWrite.format != PDFWRITE_PS) {
        PDFWrite_BeginObject(object);
        return;
    }
    PSStream* s = PDFWrite.object_stream;
    PDFWrite_PutString(s, prefix);
    PDFWrite_PutInt(s, number);
    PDFWrite_PutByte(s, ' ');
}

int PDFWrite_NewObject() { return PDFWrite.next_object++; }

int32_t PDFWrite_FlushStream(PSStream* target, int object) {
    if (!PDFWrite.encrypt) return BufferChunk_Flush(target);
    int filter = -1;
    // On an error nothing has been flushed yet, so the buffered chunks are still pending.
    if (int32_t error = PDFCrypt_OpenFilter(target, object, &filter)) return error;
    BufferChunk_Flush(PS_fileptr(filter));
    // Closing comes after the flush, so that the filter can pass on what it still holds.
    PS_closefile(filter);
    return 0;
}
