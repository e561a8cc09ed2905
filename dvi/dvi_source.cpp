/*
 * Feeds the DVI readers bytes from a file, the engine's buffer or memory, all through the same
 * window and cursor. An open call picks the origin and must come before any read. DVI_Get_Byte
 * takes bytes out of the window and calls DVI_Fill_Byte once it is used up; the number readers and
 * DVI_Skip build on these two. The file and engine offsets stand for the byte after the window, so
 * a refill moves them on by the count it got.
 */
#include "dvi/dvi_source.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

void DVI_Source_Open_File(DVI_Source* source, int fd, int64_t offset)
{
    source->fd = fd;
    source->engine = nullptr;
    source->engine_get = nullptr;
    source->memory = false;
    source->file_position = offset;
    source->window = source->file_window;
    // An empty window sends the first fetch to DVI_Fill_Byte, which reads at `offset`.
    source->cursor = source->window_end = 0;
    source->at_end = false;
}

void DVI_Source_Open_Engine(DVI_Source* source, DVIBUF* buffer, DVIBUF_Get_Proc get,
                            int64_t offset)
{
    // The negative fd matters because refill, skip and tell test the descriptor before the engine.
    source->fd = -1;
    source->engine = buffer;
    source->engine_get = get;
    source->memory = false;
    source->next_engine_offset = offset;
    source->window = nullptr;
    source->cursor = source->window_end = 0;
    source->at_end = false;
}

void DVI_Source_Open_Memory(DVI_Source* source, const uint8_t* data, int32_t size, int32_t offset)
{
    source->fd = -1;
    source->engine = nullptr;
    source->engine_get = nullptr;
    source->memory = true;
    source->window = data;
    source->window_end = std::max(size, 0);
    source->cursor = std::clamp(offset, 0, source->window_end);
    source->at_end = false;
}

int DVI_Fill_Byte(DVI_Source* source)
{
    if (source->fd >= 0) {
        ssize_t got;
        do {
            // pread leaves the descriptor's own offset alone, so several sources can work on one
            // fd.
            got = pread(source->fd, source->file_window, DVI_FILE_WINDOW, source->file_position);
        } while (got < 0 && errno == EINTR);
        // A read error ends the data just as the end of the file does.
        if (got <= 0) {
            source->cursor = source->window_end = 0;
            source->at_end = true;
            return -1;
        }
        source->window = source->file_window;
        source->file_position += got;
        source->cursor = 0;
        source->window_end = static_cast<int>(got);
        return source->window[source->cursor++];
    }
    if (source->engine && source->engine_get && source->next_engine_offset <= INT32_MAX) {
        const uint8_t* start = nullptr;
        int count = source->engine_get(source->engine,
                                       static_cast<int32_t>(source->next_engine_offset), &start);
        if (count > 0 && start) {
            source->window = start;
            source->next_engine_offset += count;
            source->cursor = 0;
            source->window_end = count;
            return source->window[source->cursor++];
        }
    }
    source->at_end = true;
    return -1;
}

uint32_t DVI_Get_Unsigned(DVI_Source* source, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        int byte = DVI_Get_Byte(source);
        value = (value << 8) | static_cast<uint32_t>(byte < 0 ? 255 : byte);
    }
    return value;
}

int32_t DVI_Get_Signed(DVI_Source* source, int n)
{
    if (n <= 0)
        return 0;
    uint32_t value = DVI_Get_Unsigned(source, n);
    // One byte 0xFE has bit 7 set, so ORing in 0xFFFFFF00 gives -2. Four bytes already fill the
    // value, and a shift by 32 would be undefined.
    if (n < 4 && (value & (1u << (8 * n - 1))))
        value |= ~0u << (8 * n);
    return static_cast<int32_t>(value);
}

void DVI_Skip(DVI_Source* source, int64_t n)
{
    while (n > 0) {
        int buffered = source->window_end - source->cursor;
        if (buffered > 0) {
            int step = static_cast<int>(std::min<int64_t>(buffered, n));
            source->cursor += step;
            n -= step;
            continue;
        }
        if (source->fd >= 0 && n > DVI_FILE_WINDOW) {
            // No need to read what is skipped; the next fill finds the end.
            source->file_position += n;
            return;
        }
        if (DVI_Fill_Byte(source) < 0)
            return;
        // The fill has already consumed one byte of the skip.
        --n;
    }
}

int64_t DVI_Remaining(const DVI_Source* source)
{
    int64_t total = 0;
    if (source->fd >= 0) {
        struct stat info;
        if (fstat(source->fd, &info) != 0)
            return 0;
        total = info.st_size;
    } else if (source->engine) {
        total = source->engine->total_bytes;
    } else if (source->memory) {
        total = source->window_end;
    }
    // A long skip can leave the position past the end of the file, which counts as nothing
    // remaining.
    return std::max<int64_t>(0, total - DVI_Tell(source));
}
