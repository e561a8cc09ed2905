/*
 * Wraps a PSStream as a callback plus a bare context pointer, so the stream must outlive the
 * source or sink made from it.
 */
#include "editor/stream_io.h"

#include "ps/stream.h"

namespace {

int read_stream(void* context, unsigned char* bytes, int max) {
    return PS_read(static_cast<PSStream*>(context), reinterpret_cast<char*>(bytes), max);
}

int write_stream(void* context, const unsigned char* bytes, int count) {
    auto* s = static_cast<PSStream*>(context);
    // PS_write's zero means success; a failure reports 0 bytes, never a partial count.
    return PS_write(s, reinterpret_cast<const char*>(bytes), count) == 0 ? count : 0;
}

}  // namespace

ByteSource buf_streamsource(PSStream* stream) { return ByteSource{read_stream, stream}; }

ByteSink buf_streamsink(PSStream* stream) { return ByteSink{write_stream, stream}; }
