/*
 * Hands out, recycles and closes the records of one global stream table and moves bytes through
 * their buffers. A slot is free while its level is negative; handing it out clears the record and
 * advances its generation, but it stays free until the caller sets a level. File objects and
 * filters remember a generation, which is how a reference to a reused slot is noticed. Closing a
 * slot flushes it, calls its close procedure, frees it and then goes on to the source it owns.
 */
#include "ps/stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ps/errors.h"
#include "ps/message.h"
#include "ps/xalloc.h"

PSStream PS_FileTable[PS_FILE_SLOTS + 1];

namespace {

// Slots from here on were never handed out since the table was set up.
int slots_used = 0;

constexpr int16_t FREE_FLAGS = PS_STREAM_NOREAD | PS_STREAM_NOWRITE;

// With cur equal to end, in-line readers and writers fall through to PS_getc and PS_putc, which
// refuse a negative level. The source fields are left alone because PS_closefile still reads them
// after this call.
void mark_free(PSStream& s) {
    s.level = -1;
    s.flags = FREE_FLAGS;
    s.start = s.cur = s.end = s.buffer;
}

void reset_slot(PSStream& s) {
    s.start = s.cur = s.end = s.buffer;
    s.end_of_data = 0;
    s.source = nullptr;
    s.source_to_close = 0;
    s.source_generation = 0;
    s.name = nullptr;
    s.private_data = nullptr;
    s.refill = nullptr;
    s.flush = nullptr;
    s.close = nullptr;
    s.seek = nullptr;
    s.position_base = 0;
    std::memset(s.state, 0, sizeof s.state);
    ++s.generation;
}

bool give_buffer(PSStream& s, const char* tag) {
    if (!s.buffer) s.buffer = static_cast<unsigned char*>(pellix::xmalloc(PS_STREAM_BUFFER, tag));
    return s.buffer != nullptr;
}

void dump_table(const char* name) {
    PS_Message("WARNING: No more files for: ", name);
    char line[400];
    for (int i = 0; i < PS_FILE_SLOTS; ++i) {
        const PSStream& s = PS_FileTable[i];
        std::snprintf(line, sizeof line, "%d: SL=%d, Name=%.300s Count=%d", i, s.level, s.name ? s.name : "(Unknown)",
                      s.position_base);
        PS_Message("Info: ", line);
    }
    PS_Message("Info: ", "End of List");
}

}  // namespace

void PS_InitFileTable() {
    for (PSStream& s : PS_FileTable) {
        // Buffer and generation survive the wipe: the buffer need not be allocated again, and the
        // count goes on, so that file objects made before are refused once their slot is handed
        // out again. No flush or close procedure runs here.
        unsigned char* buffer = s.buffer;
        int16_t generation = s.generation;
        std::memset(&s, 0, sizeof s);
        s.buffer = buffer;
        s.generation = generation;
        mark_free(s);
    }
    slots_used = 0;
}

int PS_FileSlotsUsed() { return slots_used; }

int PS_FileSaveLevel(int index) {
    if (index < 0 || index >= PS_FILE_SLOTS) return -1;
    return PS_FileTable[index].level;
}

int PS_newfile(const char* name) {
    for (int i = 0; i < PS_FILE_SLOTS; ++i) {
        PSStream& s = PS_FileTable[i];
        // The level is still negative on return, so a second call made before the caller sets it
        // gets the same slot.
        if (s.level < 0) {
            if (!give_buffer(s, "PSFILEBUFFER")) return -1;
            reset_slot(s);
            if (i >= slots_used) slots_used = i + 1;
            return i;
        }
    }
    for (int i = 0; i < PS_FILE_SLOTS; ++i) {
        PSStream& s = PS_FileTable[i];
        // A filter can be given up once it has delivered its last byte and that byte has also been
        // read from the buffer.
        if (s.end_of_data && s.cur == s.end) {
            PS_closefile(i);
            if (!give_buffer(s, "PSFILEBUFFER_2")) return -1;
            reset_slot(s);
            return i;
        }
    }
    dump_table(name ? name : "");
    return -1;
}

int32_t PS_closefile(int index) {
    if (index < 0 || index >= PS_FILE_SLOTS) return PSE_typecheck;
    int32_t result = 0;
    // The error of the first failure (a full disk, say) stays errno for
    // the caller, whatever closing the sources does to it.
    int error = 0;
    auto note = [&](bool failed) {
        if (!failed) return;
        if (!result) error = errno;
        result = PSE_ioerror;
    };
    for (;;) {
        PSStream& s = PS_FileTable[index];
        if (s.level < 0) break;
        // A failed flush does not stop the close, since the handle must be released either way;
        // note keeps the errno of the first failure only.
        note(!(s.flags & PS_STREAM_NOWRITE) && s.flush && s.flush(&s) == -1);
        note(s.close && s.close(&s) == -1);
        // Freed before the source is followed, so a chain that leads back to this slot stops at
        // the level test.
        mark_free(s);
        int source = s.source_to_close - 1;
        if (source < 0 || source >= PS_FILE_SLOTS) break;
        if (PS_FileTable[source].generation != s.source_generation) break;
        index = source;
    }
    if (result) errno = error;
    return result;
}

PSObject PS_fileobject(int index) {
    // The signed generation is compared as 16 unsigned bits, here and in PS_streamof: -1 becomes
    // 65535 on both sides.
    PSObject file = PS_make(PS_FILE, static_cast<uint16_t>(PS_FileTable[index].generation));
    file.value.word = static_cast<uint32_t>(index);
    return file;
}

int32_t PS_streamof(const PSObject& file, PSStream** stream) {
    uint32_t index = file.value.word;
    if (index >= PS_FILE_SLOTS) return PSE_ioerror;
    PSStream& s = PS_FileTable[index];
    if (s.level < 0 || static_cast<uint16_t>(s.generation) != file.length) return PSE_ioerror;
    *stream = &s;
    return 0;
}

int PS_getc(PSStream* s) {
    if (s->level < 0 || (s->flags & PS_STREAM_NOREAD)) return -1;
    if (s->cur < s->end) return *s->cur++;
    if (s->refill) s->refill(s);
    return s->cur < s->end ? *s->cur++ : -1;
}

int PS_putc(PSStream* s, int byte) {
    if (s->level < 0 || (s->flags & PS_STREAM_NOWRITE) || !s->flush) return -1;
    if (s->cur >= s->end && s->flush(s) == -1) return -1;
    if (s->cur >= s->end) return -1;
    *s->cur++ = static_cast<unsigned char>(byte);
    return 0;
}

int PS_write(PSStream* s, const char* bytes, int n) {
    for (int i = 0; i < n; ++i) {
        if (s->cur < s->end) {
            *s->cur++ = static_cast<unsigned char>(bytes[i]);
        } else if (PS_putc(s, static_cast<unsigned char>(bytes[i])) != 0) {
            return -1;
        }
    }
    return 0;
}

int PS_writehex(PSStream* s, const char* bytes, int n) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        // The unsigned type keeps b >> 4 within 0 to 15 for bytes above 127 too: 0xAF gives
        // indexes 10 and 15.
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        char pair[2] = {digits[b >> 4], digits[b & 15]};
        if (PS_write(s, pair, 2) != 0) return -1;
    }
    return 0;
}

int PS_read(PSStream* s, char* buffer, int n) {
    int got = 0;
    while (got < n) {
        if (s->cur < s->end) {
            size_t take = static_cast<size_t>(s->end - s->cur);
            if (take > static_cast<size_t>(n - got)) take = static_cast<size_t>(n - got);
            std::memcpy(buffer + got, s->cur, take);
            s->cur += take;
            got += static_cast<int>(take);
            continue;
        }
        // PS_getc refills and hands over the first byte; the next turn copies the rest in bulk.
        // 300 bytes through an empty 256-byte buffer arrive as 1, 255, 1 and 43.
        int c = PS_getc(s);
        if (c < 0) break;
        buffer[got++] = static_cast<char>(c);
    }
    return got;
}

int PS_setfileposition(PSStream* s, int32_t offset) {
    if (s->seek) return s->seek(s, offset) == 0 ? 1 : 0;
    int32_t here = PS_fileposition(s);
    if (offset <= here) {
        // Without a seek procedure, going back reaches only to the start of the current buffer.
        // With cur 44 bytes into it at position 300, offset 260 works and offset 200 fails.
        if (s->cur - s->start < here - offset) return 0;
        s->cur -= here - offset;
        return 1;
    }
    // Forward moves read and discard bytes; running out of data on the way still returns 1.
    while (PS_fileposition(s) < offset)
        if (PS_getc(s) < 0) break;
    return 1;
}
