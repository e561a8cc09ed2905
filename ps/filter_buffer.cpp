// BufferWrite and BufferRead: one process-wide chain of chunks that a
// BufferWrite filter fills as its buffer fills, that outlives the filter,
// and that a writer drains later (BufferChunk_Flush, CopyBuffer) or a
// BufferRead filter reads back.
#include <cstring>

#include "ps/filter.h"
#include "ps/message.h"
#include "ps/xalloc.h"

namespace {

struct BufferChunk {
    BufferChunk* next;
    int32_t length;
    unsigned char bytes[PS_STREAM_BUFFER];
};

// Both are null when the chain is empty. Whoever takes out the last chunk must reset the tail too,
// or append_chunk would link the next one to freed memory.
BufferChunk* chain_head = nullptr;
BufferChunk* chain_tail = nullptr;

// Copies the bytes, so the caller may reuse its buffer at once; n must not exceed
// PS_STREAM_BUFFER.
void append_chunk(const unsigned char* bytes, int32_t n) {
    auto* chunk = static_cast<BufferChunk*>(pellix::xmalloc(sizeof(BufferChunk), "BufferChunk"));
    if (!chunk) return;
    chunk->next = nullptr;
    chunk->length = n;
    std::memcpy(chunk->bytes, bytes, static_cast<size_t>(n));
    (chain_tail ? chain_tail->next : chain_head) = chunk;
    chain_tail = chunk;
}

void write_bytes(PSStream* target, const unsigned char* bytes, int32_t n) {
    if (n > 0) PS_write(target, reinterpret_cast<const char*>(bytes), n);
}

// position_base is the stream position that end stands for. With a 256-byte buffer, base 256 and
// 100 bytes written, the position is 100; after the flush the base is 356 with 256 bytes of room,
// which is 100 again.
int buffer_write_flush(PSStream* s) {
    int32_t n = static_cast<int32_t>(s->cur - s->start);
    // Whole chunks only: a chunk never holds more than one buffer, so that
    // CopyBuffer can give the head of a cut chunk back to the buffer.
    if (n > 0) append_chunk(s->start, n);
    s->position_base += n;
    s->cur = s->start;
    s->end = s->start + PS_STREAM_BUFFER;
    return 0;
}

// Takes the head chunk out of the chain for good, so its bytes are read once and are no longer
// there for BufferChunk_Flush.
int buffer_read_refill(PSStream* s) {
    s->start = s->cur = s->end = s->buffer;
    BufferChunk* chunk = chain_head;
    if (!chunk) {
        s->end_of_data = 1;
        return 0;
    }
    chain_head = chunk->next;
    if (!chain_head) chain_tail = nullptr;
    std::memcpy(s->buffer, chunk->bytes, static_cast<size_t>(chunk->length));
    s->end = s->buffer + chunk->length;
    s->position_base += chunk->length;
    int32_t n = chunk->length;
    pellix::xfree(chunk, "BufferChunk");
    return n;
}

}  // namespace

// /BufferWrite filter file
int32_t Filter_NewBufferWrite(PSStream* s) {
    s->flags = PS_STREAM_NOREAD;
    s->end = s->start + PS_STREAM_BUFFER;
    s->position_base = PS_STREAM_BUFFER;
    s->flush = buffer_write_flush;
    return 0;
}

// /BufferRead filter file
int32_t Filter_NewBufferRead(PSStream* s) {
    s->flags = PS_STREAM_NOWRITE;
    s->refill = buffer_read_refill;
    return 0;
}

// Reaches only chunks already flushed into the chain; bytes still in a BufferWrite filter's own
// buffer are not written.
int BufferChunk_Flush(PSStream* target) {
    while (BufferChunk* chunk = chain_head) {
        chain_head = chunk->next;
        write_bytes(target, chunk->bytes, chunk->length);
        pellix::xfree(chunk, "BufferChunk");
    }
    chain_tail = nullptr;
    return 0;
}

// The data are the chain followed by the buffer. With chunks of 256 and 256 bytes and 88 buffered,
// here is 600 and buffer_from 512. For pos 300 the second chunk is cut at keep 44: 212 of its
// bytes and the 88 buffered go to target, 44 return to the buffer, and writing goes on at 300.
int CopyBuffer(PSStream* buffer, int pos, PSStream* target) {
    int32_t here = PS_fileposition(buffer);
    int32_t buffered = static_cast<int32_t>(buffer->cur - buffer->start);
    int32_t buffer_from = here - buffered;
    if (pos > here) {
        PS_Message("CopyBuffer-Error: ", "buffer is shorter then reqired Pos");
        return 0;
    }
    if (pos >= buffer_from) {
        unsigned char* cut = buffer->start + (pos - buffer_from);
        write_bytes(target, cut, static_cast<int32_t>(buffer->cur - cut));
        buffer->cur = cut;
        return 0;
    }
    int32_t chain_length = 0;
    // Counting back from buffer_from gives the position of the first chunk still held, which holds
    // only if the chain ends where this buffer begins.
    for (BufferChunk* c = chain_head; c; c = c->next) chain_length += c->length;
    int32_t chunk_from = buffer_from - chain_length;
    if (pos < chunk_from) {
        PS_Message("CopyBuffer-Error: ", "Too long required tail");
        return 0;
    }
    BufferChunk* before = nullptr;
    BufferChunk* cut = chain_head;
    // Stops within the chain, because pos lies before buffer_from, where the last chunk ends.
    while (pos >= chunk_from + cut->length) {
        chunk_from += cut->length;
        before = cut;
        cut = cut->next;
    }
    int32_t keep = pos - chunk_from;
    PS_Message("PS: ", "Copy partial chunk");
    write_bytes(target, cut->bytes + keep, cut->length - keep);
    PS_Message("PS: ", "Write chunk tail.");
    PS_Message("PS: ", "Step Chunk.");
    PS_Message("PS: ", "Copy other trailing chunks.");
    for (BufferChunk* c = cut->next; c;) {
        BufferChunk* next = c->next;
        write_bytes(target, c->bytes, c->length);
        pellix::xfree(c, "BufferChunk");
        c = next;
    }
    PS_Message("PS: ", "Copy part from psf buffer ...");
    // Must come before the kept head is copied in, which overwrites these bytes.
    write_bytes(target, buffer->start, buffered);
    PS_Message("PS: ", "Refill file buffer to continue writing ...");
    // Fits, as keep is less than the chunk's length; it is 0 when pos falls on a chunk's start,
    // which leaves the buffer empty.
    std::memcpy(buffer->start, cut->bytes, static_cast<size_t>(keep));
    buffer->cur = buffer->start + keep;
    buffer->end = buffer->start + PS_STREAM_BUFFER;
    buffer->position_base = pos + static_cast<int32_t>(buffer->end - buffer->cur);
    pellix::xfree(cut, "BufferChunk");
    (before ? before->next : chain_head) = nullptr;
    chain_tail = before;
    PS_Message("PS: ", "End of copying.");
    return 0;
}
