// Insertion of a byte stream into a buffer.
//
// The stream is first cut into the physical lines it makes (line ends,
// forced breaks, wrap points); only when every body exists and every limit
// holds are they put into the buffer. So an insertion that runs out of
// memory or into a limit leaves the buffer untouched.
#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/buf_alloc.h"
#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

// Collects the bytes of one physical line before its body is made; kept
// for the life of the program.
constexpr int kLineBufferSize = 32016;
char* line_buffer = nullptr;

constexpr int kTabStop = 8;

struct Pieces {
    std::vector<LineBody*> bodies;  // one per physical line made, the last one open
    ~Pieces() {
        for (LineBody* b : bodies) buf_freelinebody(b);
    }
};

LineBody* make_piece(const char* bytes, int length, uint8_t soft) {
    if (length == 0) return soft ? &buf_softemptyline : &buf_emptyline;
    LineBody* body = buf_newlinebody(length);
    if (!body) return nullptr;
    std::memcpy(LineBody_text(body), bytes, length);
    body->length = static_cast<int16_t>(length);
    body->soft = soft;
    return body;
}

// Reads the whole source into pieces. Returns false when memory ran out.
class Collector {
public:
    Collector(unsigned options, int start_h, int limit, bool utf8_columns)
        : typed_(options & BUF_INSERT_TYPED),
          replay_(options & BUF_INSERT_REPLAY),
          h_(start_h),
          limit_(limit),
          utf8_columns_(utf8_columns) {}

    bool read_all(ByteSource source, Pieces& pieces) {
        unsigned char chunk[4096];
        for (;;) {
            int got = source.read(source.context, chunk, sizeof chunk);
            if (got <= 0) break;
            total_ += got;
            for (int i = 0; i < got; ++i)
                if (!take(chunk[i], pieces)) return false;
        }
        return end_line(LINE_HARD, pieces);
    }

    int64_t total() const { return total_; }

private:
    bool take(unsigned char c, Pieces& pieces) {
        if (replay_) {
            if (c == '\n') return end_line(LINE_HARD, pieces);
            if (c == '\r') return end_line(LINE_SOFT, pieces);
            return store(c, pieces);
        }
        if (after_cr_) {
            after_cr_ = false;
            if (c == '\n') return true;
        }
        if (c == '\n') return end_line(LINE_HARD, pieces);
        if (c == '\r') {
            after_cr_ = true;
            return end_line(LINE_HARD, pieces);
        }
        if (c == ' ' && h_ >= limit_) return end_line(LINE_SOFT, pieces);
        if (c == '\t' && typed_) {
            for (int k = kTabStop - h_ % kTabStop; k > 0; --k)
                if (!store(' ', pieces)) return false;
            return true;
        }
        return store(c, pieces);
    }

    bool store(unsigned char c, Pieces& pieces) {
        // A full line is broken only when more text follows, so that a line
        // of exactly the limit keeps its own line end. Nothing breaks a
        // replayed line: it had this length before.
        if (n_ == LINE_MAX_BYTES && !replay_ && !end_line(LINE_HARD, pieces)) return false;
        if (n_ >= LINE_MAX_BYTES) return false;
        line_buffer[n_++] = static_cast<char>(c);
        if (!(utf8_columns_ && buf_utf8continuation(c))) ++h_;
        return true;
    }

    bool end_line(uint8_t soft, Pieces& pieces) {
        LineBody* body = make_piece(line_buffer, n_, soft);
        if (!body) return false;
        pieces.bodies.push_back(body);
        n_ = 0;
        h_ = 0;
        return true;
    }

    bool typed_, replay_;
    bool after_cr_ = false;
    int h_, limit_;
    bool utf8_columns_;
    int n_ = 0;
    int64_t total_ = 0;
};

int report_limit(const char* why) {
    PS_Message("ERROR-Insert: ", why);
    return PSE_limitcheck;
}

// The body for a line made of head bytes of old (or all of them) followed
// by piece bytes, or none when memory ran out. old is reused when it has
// room; the caller frees piece.
LineBody* join_head(LineBody* old, int column, const LineBody* piece) {
    int length = column + piece->length;
    if (!LineBody_isshared(old) && length <= old->capacity) return old;
    return buf_newlinebody(length);
}

}  // namespace

int buf_insertex(TextBuffer* buffer, int line, int column, ByteSource source, unsigned options,
                 int* out_line, short* out_column) {
    if (!line_buffer) {
        line_buffer = static_cast<char*>(buf_alloc(kLineBufferSize, "Line Buffer"));
        if (!line_buffer) {
            return PSE_VMerror;
        }
    }
    bool replay = options & BUF_INSERT_REPLAY;
    if (column < 0) column = 0;
    if (line < 0) line = column = 0;
    bool append = line >= buffer->lines;
    if (append) {
        line = buffer->lines;
        column = 0;
    }
    LineBody* current = append ? &buf_emptyline : buf_line(buffer, line);
    column = std::min<int>(column, current->length);

    bool utf8_columns = buffer->flags & BUF_UTF8COLUMNS;
    int h = utf8_columns && buf_utf8mode()
                ? buf_textcharcolumn(LineBody_text(current), current->length, column)
                : column;
    int limit = (buffer->flags & BUF_WRAP) && !replay ? buffer->margin : LINE_MAX_BYTES;

    Pieces pieces;
    Collector collector(options, h, limit, utf8_columns);
    if (!collector.read_all(source, pieces)) return report_limit("Not enought memory");
    if (collector.total() == 0) {
        *out_line = line;
        *out_column = static_cast<short>(column);
        return 0;
    }

    int breaks = static_cast<int>(pieces.bodies.size()) - 1;
    int tail_length = current->length - column;
    LineBody* first = pieces.bodies.front();
    LineBody* last = pieces.bodies.back();
    if (breaks == 0 ? current->length + first->length > LINE_MAX_BYTES
                    : column + first->length > LINE_MAX_BYTES ||
                          last->length + tail_length > LINE_MAX_BYTES)
        return report_limit("Line too long");

    // Everything that can fail happens before the buffer changes.
    LineBody* head_body = nullptr;
    LineBody* tail_body = nullptr;
    if (breaks > 0) {
        head_body = join_head(current, column, first);
        tail_body = buf_newlinebody(last->length + tail_length);
        if (!head_body || !tail_body) {
            if (head_body != current) buf_freelinebody(head_body);
            buf_freelinebody(tail_body);
            return report_limit("Not enought memory");
        }
    }
    int new_slots = breaks + (append ? 1 : 0);
    if (new_slots > 0 && buf_insertlines(buffer, line + (append ? 0 : 1), new_slots) != new_slots) {
        if (breaks > 0) {
            if (head_body != current) buf_freelinebody(head_body);
            buf_freelinebody(tail_body);
        }
        return report_limit("Not enought memory");
    }

    int start_line = line, start_column = column;
    int record_line = line, record_column = column;
    if (append && line > 0) {
        // The new last line brings a line end of its own; undo removes it.
        record_line = line - 1;
        record_column = buf_line(buffer, line - 1)->length;
    }

    int end_line, end_column;
    if (breaks == 0) {
        LineBody* joined =
            buf_lineinsertbytes(current, column, LineBody_text(first), first->length);
        if (!joined) {
            // Nothing was written; only an appended slot has to go again.
            if (append) buf_deletelines(buffer, line, 1);
            return report_limit("Not enought memory");
        }
        buf_lineslot(buffer, line) = joined;
        end_line = line;
        end_column = column + first->length;
    } else {
        uint8_t old_soft = current->soft, old_marker = current->marker;
        // Tail line: the last piece, then the text after the insertion point.
        int tail_total = last->length + tail_length;
        if (tail_total == 0) {
            tail_body = old_soft ? &buf_softemptyline : &buf_emptyline;
        } else {
            std::memcpy(LineBody_text(tail_body), LineBody_text(last), last->length);
            std::memcpy(LineBody_text(tail_body) + last->length, LineBody_text(current) + column,
                        tail_length);
            tail_body->length = static_cast<int16_t>(tail_total);
            tail_body->soft = old_soft;
        }
        // Head line: the text before the insertion point, then the first piece.
        int head_total = column + first->length;
        if (head_total == 0) {
            buf_freelinebody(current);
            head_body = first->soft ? &buf_softemptyline : &buf_emptyline;
        } else {
            if (head_body != current) {
                std::memcpy(LineBody_text(head_body), LineBody_text(current), column);
                buf_freelinebody(current);
            }
            std::memcpy(LineBody_text(head_body) + column, LineBody_text(first), first->length);
            head_body->length = static_cast<int16_t>(head_total);
            head_body->soft = first->soft;
            head_body->marker = old_marker;
        }
        buf_lineslot(buffer, line) = head_body;
        for (int i = 1; i < breaks; ++i) {
            buf_lineslot(buffer, line + i) = pieces.bodies[i];
            pieces.bodies[i] = nullptr;
        }
        buf_lineslot(buffer, line + breaks) = tail_body;
        end_line = line + breaks;
        end_column = last->length;
    }

    buf_markmodified(buffer, record_line, record_column);
    buffer->flags |= BUF_EDITED | BUF_MODIFIED;
    buf_countedit(buffer, record_line);
    if (buf_recording(buffer)) {
        if (UndoRecord* r = buf_recordundo(buffer, UNDO_INSERTED, 0, replay)) {
            r->line = record_line;
            r->column = static_cast<int16_t>(record_column);
            r->endline = end_line;
            r->endcolumn = static_cast<int16_t>(end_column);
        }
    } else {
        buf_unrecordededit(buffer);
    }

    buf_adjustinsert(buffer, start_line, start_column, breaks, end_column - start_column);
    int rewrapped = 0;
    TextPos end{end_line, static_cast<int16_t>(end_column)};
    if ((buffer->flags & BUF_WRAP) && !replay) rewrapped = buf_rewrap(buffer, end_line, &end);
    buf_redrawlines(buffer, start_line, end_line + rewrapped, breaks);
    *out_line = end.line;
    *out_column = end.column;
    return 0;
}

int buf_insert(TextBuffer* buffer, int line, int column, ByteSource source, int* out_line,
               short* out_column) {
    return buf_insertex(buffer, line, column, source, 0, out_line, out_column);
}

int buf_inserttext(TextBuffer* buffer, int line, int column, const char* bytes, int length,
                   int* out_line, short* out_column, unsigned options) {
    if (length <= 0) {
        return PSE_rangecheck;
    }
    MemorySource state;
    return buf_insertex(buffer, line, column, buf_memorysource(&state, bytes, length), options,
                        out_line, out_column);
}
