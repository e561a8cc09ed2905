#include "dvi/engine/engine_read_ahead.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "editor/text_buffer.h"

namespace TeXLink {

namespace {

// The text read ahead at most: about the window the engine asks for at
// once, a dozen pages of a document.
constexpr size_t KEPT_BYTES = 32 * 1024;
// The room the lines read before the engine asks are read into: the
// engine's own room is not known yet, and the lines that fit both are
// served (a line as long as this is read when asked for).
constexpr int START_ROOM = 64 * 1024;

// A line as Input_Line gave it: its text (the blank and NUL after it
// included) and the position after it; no text at the buffer's end.
struct KeptLine {
    int32_t position = 0;
    int32_t next = 0;
    std::string text;
};

// The lines of one buffer from some position on, as the editor held them
// at its edit count `edits` (while `destroyed`, the count of buffers
// destroyed, stands); guarded by kept_lock.
struct KeptLines {
    const void* buffer = nullptr;
    uint32_t destroyed = 0;
    uint32_t edits = 0;
    int room = 0;   // the room the lines were read into
    std::vector<KeptLine> lines;
    size_t served = 0;   // the line served last: the engine reads on from there
};

std::mutex& kept_lock = *new std::mutex;
KeptLines& kept = *new KeptLines;

// Whether a kept line is what a read into `size` bytes gives: a line read
// into the same room is; else only one that filled neither room (the
// editor's wrapped pieces are joined, and a line cut, as far as the room
// lets them), with the blank and NUL after it and a byte to spare.
bool fits(const KeptLines& copy, const KeptLine& line, int size)
{
    if (copy.room == size || line.text.empty())
        return true;
    const size_t length = line.text.size() - 1;
    return length + 3 <= static_cast<size_t>(copy.room) && length + 3 <= static_cast<size_t>(size);
}

// Serves the line at the record's position from the copy; false when the
// copy does not hold it as the buffer holds it now.
bool serve_from_copy(TeXFileRec* file, char* destination, int size, int* length)
{
    std::lock_guard<std::mutex> guard(kept_lock);
    if (!kept.buffer || kept.buffer != file->buffer || kept.destroyed != buf_destroyed() ||
        kept.edits != buf_editcount(static_cast<const TextBuffer*>(kept.buffer)))
        return false;
    const size_t count = kept.lines.size();
    for (size_t looked = 0; looked < count; ++looked) {
        const size_t at = (kept.served + looked) % count;
        const KeptLine& line = kept.lines[at];
        if (line.position != file->position)
            continue;
        if (!fits(kept, line, size))
            return false;
        kept.served = at;
        if (line.text.empty()) {
            *length = -1;
            return true;
        }
        std::memcpy(destination, line.text.data(), line.text.size());
        file->position = line.next;
        *length = static_cast<int>(line.text.size()) - 1;
        return true;
    }
    return false;
}

// On the GUI thread: the lines from the reader's position on, up to
// KEPT_BYTES, read into `size` bytes each, and the buffer's end when they
// reach it.
KeptLines read_window(TeXFileRec reader, int size)
{
    const auto* buffer = static_cast<const TextBuffer*>(reader.buffer);
    KeptLines copy{reader.buffer, buf_destroyed(), buf_editcount(buffer), size, {}, 0};
    std::vector<char> room(static_cast<size_t>(size));
    for (size_t bytes = 0; bytes < KEPT_BYTES && reader.position < buffer->lines;) {
        const int32_t position = reader.position;
        const int read = Input_Line(&reader, room.data(), size);
        if (read <= 0)
            break;
        copy.lines.push_back({position, reader.position, std::string(room.data(), static_cast<size_t>(read) + 1)});
        bytes += static_cast<size_t>(read);
    }
    if (reader.position >= buffer->lines)
        copy.lines.push_back({reader.position, reader.position, ""});
    return copy;
}

// On the GUI thread: the line asked for, and a copy of the lines after it.
int read_with_lines_after(TeXFileRec* file, char* destination, int size)
{
    const int length = Input_Line(file, destination, size);
    if (length <= 0)
        return length;
    KeptLines copy = read_window(*file, size);
    std::lock_guard<std::mutex> guard(kept_lock);
    kept = std::move(copy);
    return length;
}

}  // namespace

int Read_Ahead_Line(TeXFileRec* file, char* destination, int size)
{
    int length = 0;
    if (file->kind != TEXFILE_KIND_TERMINAL && serve_from_copy(file, destination, size, &length)) {
        if (length < 0)
            Post_To_Waiting_Thread([] { TeX_Message("EOF", "TeX input_line returns: "); });
        else
            State().elapsed_ms = 0;
        return length;
    }
    Run_On_Waiting_Thread([&] { length = read_with_lines_after(file, destination, size); });
    return length;
}

void Read_Ahead_From_Start(void* buffer)
{
    TeXFileRec reader{};
    reader.mode = TEXFILE_MODE_BOUND;
    reader.buffer = buffer;
    reader.served = 1;
    KeptLines copy = read_window(reader, START_ROOM);
    std::lock_guard<std::mutex> guard(kept_lock);
    kept = std::move(copy);
}

}  // namespace TeXLink
