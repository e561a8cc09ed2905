/*
 * Writes the text between two positions of a buffer to a byte sink and returns how many bytes the
 * sink accepted. The region is walked line by line into a block writer, which passes full blocks
 * on and the remainder at the end. After one short write the sink is not called again, so the
 * count covers just the blocks taken whole before it.
 */
#include <cstring>
#include <utility>

#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"

namespace {

// Collects output in a block so that the sink sees few large writes.
class Writer {
public:
    explicit Writer(ByteSink sink) : sink_(sink) {}
    ~Writer() { flush(); }
    void put(const char* bytes, int n) {
        while (n > 0) {
            int room = static_cast<int>(sizeof block_) - used_;
            int k = n < room ? n : room;
            for (int i = 0; i < k; ++i) block_[used_ + i] = static_cast<unsigned char>(bytes[i]);
            used_ += k;
            bytes += k;
            n -= k;
            if (used_ == static_cast<int>(sizeof block_)) flush();
        }
    }
    void flush() {
        if (used_ > 0 && !failed_) {
            if (sink_.write(sink_.context, block_, used_) != used_)
                failed_ = true;
            else
                written_ += used_;
        }
        // The block is emptied even after a failure; otherwise put would find no room and loop
        // forever.
        used_ = 0;
    }
    int64_t written() {
        // The partly filled block must go out before the count is read; the destructor then finds
        // nothing left.
        flush();
        return written_;
    }

private:
    ByteSink sink_;
    unsigned char block_[65536];
    int used_ = 0;
    bool failed_ = false;
    int64_t written_ = 0;
};

}  // namespace

int64_t buf_writeregion(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                        ByteSink sink, int crlf) {
    return buf_writeregionends(buffer, line1, column1, line2, column2, sink, crlf ? "\r\n" : "\n");
}

int64_t buf_writeregionends(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                            ByteSink sink, const char* lineend) {
    const int end_length = static_cast<int>(std::strlen(lineend));
    buf_normalise(buffer, &line1, &column1);
    buf_normalise(buffer, &line2, &column2);
    // Compared after both positions are normalised; an empty or reversed region writes nothing.
    if (line2 < line1 || (line2 == line1 && column2 <= column1)) return 0;
    Writer out(sink);
    for (int i = line1; i <= line2 && i < buffer->lines; ++i) {
        const LineBody* body = buf_line(buffer, i);
        int from = i == line1 ? column1 : 0;
        int to = i == line2 ? column2 : body->length;
        out.put(LineBody_text(body) + from, to - from);
        if (i == line2) break;
        if (body->soft)
            out.put(" ", 1);
        else
            out.put(lineend, end_length);
    }
    return out.written();
}
