#include "editor/buffer_file_text.h"

#include <cerrno>
#include <cstring>

#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"

namespace {

// Gathers the bytes into large writes: a file of mixed line ends is
// written a line at a time.
struct FdSink {
    explicit FdSink(int descriptor) : fd(descriptor) {}
    int fd;
    bool failed = false;
    int error = 0;
    std::string pending;

    void flush() {
        if (!failed && !pending.empty() && !buf_writeall(fd, pending.data(), pending.size())) {
            failed = true;
            error = errno;
        }
        pending.clear();
    }
};

int write_fd(void* context, const unsigned char* bytes, int count) {
    auto* sink = static_cast<FdSink*>(context);
    if (sink->failed) return 0;
    sink->pending.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    if (sink->pending.size() >= (1u << 16)) sink->flush();
    return sink->failed ? 0 : count;
}

// Length of the line end at bytes[at] (LF, CR LF or a lone CR), 0 when
// there is none.
size_t lineend_at(const std::string& bytes, size_t at) {
    if (at >= bytes.size()) return 0;
    if (bytes[at] == '\n') return 1;
    if (bytes[at] != '\r') return 0;
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
}

}  // namespace

void buf_countlineends(const char* bytes, size_t length, LineEndCount* count,
                       std::string* kinds) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t kind;
        if (bytes[i] == '\n') {
            ++count->lf;
            kind = BUF_LINEENDS_LF;
        } else if (bytes[i] == '\r') {
            if (i + 1 < length && bytes[i + 1] == '\n') {
                ++count->crlf;
                ++i;
                kind = BUF_LINEENDS_CRLF;
            } else {
                ++count->cr;
                kind = BUF_LINEENDS_CR;
            }
        } else {
            continue;
        }
        if (kinds) kinds->push_back(static_cast<char>(kind));
    }
    count->total_bytes += static_cast<int64_t>(length);
    if (length > 0)
        count->ends_with_lineend = bytes[length - 1] == '\n' || bytes[length - 1] == '\r';
}

uint8_t buf_lineendstyle(const LineEndCount& count) {
    if (count.crlf > count.lf && count.crlf > count.cr) return BUF_LINEENDS_CRLF;
    if (count.cr > count.lf && count.cr > count.crlf) return BUF_LINEENDS_CR;
    return BUF_LINEENDS_LF;
}

const char* buf_lineendbytes(uint8_t style) {
    return style == BUF_LINEENDS_CRLF ? "\r\n" : style == BUF_LINEENDS_CR ? "\r" : "\n";
}

bool buf_writebuffer(TextBuffer* buffer, int fd, uint8_t lineends, bool no_final_end,
                     const std::string& ends) {
    FdSink state(fd);
    ByteSink sink{write_fd, &state};
    if (buffer->lines == 0) return true;
    int last = buffer->lines - 1;
    // Each run of lines up to a hard line end whose kind is the next of
    // ends, or all lines in one run with the one style.
    size_t hard = 0;
    int from = 0;
    while (!state.failed && from <= last) {
        int to = from;
        while (!ends.empty() && to < last && buf_line(buffer, to)->soft) ++to;
        if (ends.empty()) to = last;
        const LineBody* body = buf_line(buffer, to);
        const char* lineend =
            buf_lineendbytes(ends.empty() ? lineends : static_cast<uint8_t>(ends[hard++]));
        buf_writeregionends(buffer, from, 0, to, body->length, sink, lineend);
        if (state.failed) break;
        // The run's own end; a soft one (the last line's) stands for a blank.
        if (body->soft)
            write_fd(&state, reinterpret_cast<const unsigned char*>(" "), 1);
        else if (to < last || !no_final_end)
            write_fd(&state, reinterpret_cast<const unsigned char*>(lineend),
                     static_cast<int>(std::strlen(lineend)));
        from = to + 1;
    }
    state.flush();
    if (state.failed) errno = state.error;
    return !state.failed;
}

bool buf_firstdifference(TextBuffer* buffer, const std::string& bytes, int* line, int* column,
                         size_t* offset) {
    size_t at = 0;
    for (int i = 0; i < buffer->lines; ++i) {
        const LineBody* body = buf_line(buffer, i);
        const char* text = LineBody_text(body);
        int c = 0;
        while (c < body->length && at < bytes.size() && bytes[at] == text[c]) {
            ++c;
            ++at;
        }
        *line = i;
        *column = c;
        *offset = at;
        if (c < body->length) return true;
        bool last = i + 1 == buffer->lines;
        if (body->soft) {
            if (at >= bytes.size() || bytes[at] != ' ') return true;
            ++at;
        } else if (size_t end = lineend_at(bytes, at)) {
            at += end;
        } else if (!last || at < bytes.size()) {
            return true;
        }
    }
    if (at == bytes.size()) return false;
    // More bytes follow the buffer's last line end: they start a new line.
    *line = buffer->lines;
    *column = 0;
    *offset = at;
    return true;
}
