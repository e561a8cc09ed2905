// The two-level line index: 1024 chunk pointers, each chunk 256 line-body
// pointers. Moving a run of entries works chunk segment by chunk segment
// so that a one-line insertion costs one memmove per chunk.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "editor/buf_alloc.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "ps/message.h"

namespace {

const char* const kChunkTag = "Buffer Index Chunk";

int chunks_for(int lines) { return lines <= 0 ? 0 : (lines - 1) / BUF_CHUNK_LINES + 1; }

LineBody** slot(TextBuffer* buffer, int i) {
    return &buffer->index[i / BUF_CHUNK_LINES][i % BUF_CHUNK_LINES];
}

// Moves n entries from src to dst (dst > src), last segment first.
void move_up(TextBuffer* buffer, int src, int dst, int n) {
    while (n > 0) {
        int src_last = src + n - 1, dst_last = dst + n - 1;
        int seg = std::min({n, src_last % BUF_CHUNK_LINES + 1, dst_last % BUF_CHUNK_LINES + 1});
        std::memmove(slot(buffer, dst_last - seg + 1), slot(buffer, src_last - seg + 1),
                     seg * sizeof(LineBody*));
        n -= seg;
    }
}

// Moves n entries from src to dst (dst < src), first segment first.
void move_down(TextBuffer* buffer, int src, int dst, int n) {
    while (n > 0) {
        int seg = std::min(
            {n, BUF_CHUNK_LINES - src % BUF_CHUNK_LINES, BUF_CHUNK_LINES - dst % BUF_CHUNK_LINES});
        std::memmove(slot(buffer, dst), slot(buffer, src), seg * sizeof(LineBody*));
        src += seg;
        dst += seg;
        n -= seg;
    }
}

void report_line_limit() {
    PS_Message("Error: You try insert too many lines in file, limit = 256 K lines", nullptr);
    buf_messagebox(
        "You try create too large file.\nCurrent version of editor is limited to edit 256 K "
        "lines files.\nYour current insertion will be trucated.",
        "Pellix Text Editor limitaation", 0, 1);
}

// The highest edit count any buffer has had.
uint32_t highest_edits = 0;

}  // namespace

void buf_countedit(TextBuffer* buffer, int line) {
    const uint32_t count = std::max(highest_edits, buffer->edits) + 1;
    std::atomic_ref<uint32_t>(buffer->edits).store(count);
    highest_edits = count;
    TextBuffer::EditChange& slot = buffer->changes[buffer->change_next];
    buffer->change_floor = std::max(buffer->change_floor, slot.edits);
    slot = {buffer->edits, std::max(line, 0)};
    buffer->change_next = (buffer->change_next + 1) % static_cast<int>(std::size(buffer->changes));
}

uint32_t buf_editcount(const TextBuffer* buffer) {
    return std::atomic_ref<uint32_t>(const_cast<TextBuffer*>(buffer)->edits).load();
}

int buf_changedsince(const TextBuffer* buffer, uint32_t edits) {
    if (edits == buffer->edits) return buffer->lines;
    if (edits < buffer->change_floor || edits > buffer->edits) return 0;
    int lowest = buffer->lines;
    for (const TextBuffer::EditChange& change : buffer->changes)
        if (change.edits > edits) lowest = std::min(lowest, change.line);
    return lowest;
}

int buf_insertlines(TextBuffer* buffer, int at, int count) {
    if (count <= 0) return 0;
    // The line before may change with them (a soft wrap's join or split).
    buf_countedit(buffer, at - 1);
    int lines = buffer->lines;
    if (at < 0) at = 0;
    if (at > lines) at = lines;
    int64_t new_lines = static_cast<int64_t>(lines) + count;
    if (new_lines > BUF_MAX_LINES) {
        report_line_limit();
        return 0;
    }
    for (int k = chunks_for(lines); k < chunks_for(static_cast<int>(new_lines)); ++k) {
        if (buffer->index[k]) continue;
        buffer->index[k] =
            static_cast<LineBody**>(buf_alloc(BUF_CHUNK_LINES * sizeof(LineBody*), kChunkTag));
        if (!buffer->index[k]) return 0;
    }
    move_up(buffer, at, at + count, lines - at);
    for (int i = at; i < at + count; ++i) *slot(buffer, i) = &buf_emptyline;
    buffer->lines = static_cast<int>(new_lines);
    return count;
}

int buf_deletelines(TextBuffer* buffer, int at, int count) {
    // The line before may change with them (a soft wrap's join or split).
    buf_countedit(buffer, at - 1);
    int lines = buffer->lines;
    if (at < 0 || at >= lines || count <= 0) return lines;
    count = std::min(count, lines - at);
    for (int i = at; i < at + count; ++i) buf_freelinebody(*slot(buffer, i));
    move_down(buffer, at + count, at, lines - at - count);
    int new_lines = lines - count;
    for (int k = chunks_for(new_lines); k < chunks_for(lines); ++k) {
        buf_free(buffer->index[k]);
        buffer->index[k] = nullptr;
    }
    buffer->lines = new_lines;
    return new_lines;
}
