// The byte source the DVI reader pulls from: a window of 512 bytes over a
// file descriptor, the runs the TeX engine hands out of its DVI buffer, or
// bytes already in memory.
//
// A source is one object; a scan that runs inside another simply uses its
// own source, so nothing process-wide has to be saved and put back.
//
// End of data: a fetch past the last byte returns -1 and sets `at_end`.
// The multi-byte readers then read the missing bytes as 255, as the DVI
// format's readers always have; callers that size or stop something by
// what they read check `at_end` or ask `DVI_Remaining` first.
#pragma once

#include <cstdint>

#include "dvi/dvibuf.h"

// A page of a long article is some 4 KB: a window of two pages reads a page
// walk in one or two calls instead of eight, twice a page in an export.
constexpr int DVI_FILE_WINDOW = 8192;

struct DVI_Source {
    int fd = -1;                       // the file, when it is the source
    DVIBUF* engine = nullptr;          // else the engine's buffer
    DVIBUF_Get_Proc engine_get = nullptr;
    bool memory = false;               // the window is all the data, from offset 0
    int64_t next_engine_offset = 0;    // engine offset after the current run
    int64_t file_position = 0;         // descriptor offset after the window
    const uint8_t* window = nullptr;
    int cursor = 0;                    // index of the next byte of the window
    int window_end = 0;                // bytes valid in the window
    bool at_end = false;
    uint8_t file_window[DVI_FILE_WINDOW];

    DVI_Source() = default;
    DVI_Source(const DVI_Source&) = delete;
    DVI_Source& operator=(const DVI_Source&) = delete;
};

// Makes `fd` (not owned) the source, positioned at `offset`.
void DVI_Source_Open_File(DVI_Source* source, int fd, int64_t offset);
// Makes the engine buffer the source, positioned at `offset`.
void DVI_Source_Open_Engine(DVI_Source* source, DVIBUF* buffer, DVIBUF_Get_Proc get,
                            int64_t offset);

// Makes `size` bytes at `data` (not owned, offsets from 0) the source,
// positioned at `offset`.
void DVI_Source_Open_Memory(DVI_Source* source, const uint8_t* data, int32_t size, int32_t offset);

// Refills the window; the next byte, or -1 when the source is exhausted.
int DVI_Fill_Byte(DVI_Source* source);

inline int DVI_Get_Byte(DVI_Source* source)
{
    if (source->cursor < source->window_end)
        return source->window[source->cursor++];
    return DVI_Fill_Byte(source);
}

// n (0..4) bytes big-endian; a missing byte reads as 255.
uint32_t DVI_Get_Unsigned(DVI_Source* source, int n);
// n (0..4) bytes big-endian, the first byte sign-extended.
int32_t DVI_Get_Signed(DVI_Source* source, int n);
// Skips n bytes (stops at the end of data).
void DVI_Skip(DVI_Source* source, int64_t n);

// The offset of the next unread byte. Inline: the page walks ask it at
// every command.
inline int64_t DVI_Tell(const DVI_Source* source)
{
    const int64_t unread = source->window_end - source->cursor;
    if (source->fd >= 0)
        return source->file_position - unread;
    if (source->engine)
        return source->next_engine_offset - unread;
    if (source->memory)
        return source->cursor;
    return -unread;
}
// Bytes between the next unread byte and the end of the data.
int64_t DVI_Remaining(const DVI_Source* source);
