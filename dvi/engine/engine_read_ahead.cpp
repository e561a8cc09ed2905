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

// A line as Input_Line gave it: its text (the blank and NUL after it
// included) and the position after it.
struct KeptLine {
    int32_t position = 0;
    int32_t next = 0;
    std::string text;
};

// The lines of one buffer from some position on, as the editor held them
// at the edit count `edits`; guarded by kept_lock.
struct KeptLines {
    const void* buffer = nullptr;
    uint32_t edits = 0;
    int room = 0;   // the room the lines were read into
    std::vector<KeptLine> lines;
    size_t served = 0;   // the line served last: the engine reads on from there
};

std::mutex& kept_lock = *new std::mutex;
KeptLines& kept = *new KeptLines;

// Serves the line at the record's position from the copy; false when the
// copy does not hold it as the buffer holds it now.
bool serve_from_copy(TeXFileRec* file, char* destination, int size, int* length)
{
    std::lock_guard<std::mutex> guard(kept_lock);
    if (kept.buffer != file->buffer || kept.room != size || kept.edits != buf_lastedit())
        return false;
    const size_t count = kept.lines.size();
    for (size_t looked = 0; looked < count; ++looked) {
        const size_t at = (kept.served + looked) % count;
        const KeptLine& line = kept.lines[at];
        if (line.position != file->position)
            continue;
        std::memcpy(destination, line.text.data(), line.text.size());
        file->position = line.next;
        *length = static_cast<int>(line.text.size()) - 1;
        kept.served = at;
        return true;
    }
    return false;
}

// On the GUI thread: the line asked for, and a copy of the lines after it
// up to KEPT_BYTES and before the buffer's end (whose read the engine
// asks for itself).
int read_with_lines_after(TeXFileRec* file, char* destination, int size)
{
    const int length = Input_Line(file, destination, size);
    const auto* buffer = static_cast<const TextBuffer*>(file->buffer);
    if (length <= 0)
        return length;
    KeptLines copy{file->buffer, buf_lastedit(), size, {}, 0};
    TeXFileRec reader = *file;
    std::vector<char> room(static_cast<size_t>(size));
    for (size_t bytes = 0; bytes < KEPT_BYTES && reader.position < buffer->lines;) {
        const int32_t position = reader.position;
        const int read = Input_Line(&reader, room.data(), size);
        if (read <= 0)
            break;
        copy.lines.push_back({position, reader.position, std::string(room.data(), static_cast<size_t>(read) + 1)});
        bytes += static_cast<size_t>(read);
    }
    std::lock_guard<std::mutex> guard(kept_lock);
    kept = std::move(copy);
    return length;
}

}  // namespace

int Read_Ahead_Line(TeXFileRec* file, char* destination, int size)
{
    int length = 0;
    if (file->kind != TEXFILE_KIND_TERMINAL && serve_from_copy(file, destination, size, &length)) {
        State().elapsed_ms = 0;
        return length;
    }
    Run_On_Waiting_Thread([&] { length = read_with_lines_after(file, destination, size); });
    return length;
}

}  // namespace TeXLink
