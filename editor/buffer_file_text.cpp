#include "editor/buffer_file_text.h"

#include <cerrno>
#include <cstring>

#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"

namespace {

struct FdSink {
    int fd;
    bool failed;
    int error;
};

int write_fd(void* context, const unsigned char* bytes, int count) {
    auto* sink = static_cast<FdSink*>(context);
    if (sink->failed) return 0;
    if (!buf_writeall(sink->fd, bytes, static_cast<size_t>(count))) {
        sink->failed = true;
        sink->error = errno;
        return 0;
    }
    return count;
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

void buf_countlineends(const char* bytes, size_t length, LineEndCount* count) {
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\n') {
            ++count->lf;
        } else if (bytes[i] == '\r') {
            if (i + 1 < length && bytes[i + 1] == '\n') {
                ++count->crlf;
                ++i;
            } else {
                ++count->cr;
            }
        }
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

bool buf_writebuffer(TextBuffer* buffer, int fd, uint8_t lineends, bool no_final_end) {
    const char* lineend = buf_lineendbytes(lineends);
    FdSink state{fd, false, 0};
    ByteSink sink{write_fd, &state};
    if (buffer->lines == 0) return true;
    int last = buffer->lines - 1;
    const LineBody* body = buf_line(buffer, last);
    buf_writeregionends(buffer, 0, 0, last, body->length, sink, lineend);
    if (!state.failed) {
        // The last line's own end; a soft one stands for a blank.
        if (body->soft)
            write_fd(&state, reinterpret_cast<const unsigned char*>(" "), 1);
        else if (!no_final_end)
            write_fd(&state, reinterpret_cast<const unsigned char*>(lineend),
                     static_cast<int>(std::strlen(lineend)));
    }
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
