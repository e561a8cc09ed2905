/*
 * Serves a memory block as a ByteSource: each read copies at most max bytes and advances a
 * position, until nothing is left and it returns 0.
 */
#include "editor/byte_io.h"

#include <cstring>

namespace {

int read_memory(void* context, unsigned char* bytes, int max) {
    auto* m = static_cast<MemorySource*>(context);
    int n = m->length - m->position;
    if (n > max) n = max;
    std::memcpy(bytes, m->bytes + m->position, n);
    m->position += n;
    return n;
}

}  // namespace

// The returned source points at state, which must outlive it.
ByteSource buf_memorysource(MemorySource* state, const void* bytes, int length) {
    state->bytes = static_cast<const unsigned char*>(bytes);
    state->length = length < 0 ? 0 : length;
    state->position = 0;
    return ByteSource{read_memory, state};
}
