// The file table: every file and filter of the interpreter is a PSStream
// with a 256-byte buffer and up to four procedures that give each kind of
// stream its behaviour. A file object holds the index of its record.
//
// Readers and writers work on the buffer in line and call a procedure only
// when it is exhausted or full:
//   read:  c = s->cur < s->end ? *s->cur++ : PS_getc(s);
//   write: if (s->cur < s->end) *s->cur++ = c; else PS_putc(s, c);
#pragma once

#include <cstdint>

#include "ps/object.h"

constexpr int PS_STREAM_BUFFER = 256;
constexpr int PS_FILE_SLOTS = 256;  // slots handed out; the table has one more record

constexpr int16_t PS_STREAM_NOREAD = 0x20;
constexpr int16_t PS_STREAM_NOWRITE = 0x40;
constexpr int16_t PS_STREAM_TOKENMODE = 0x07;

struct PSStream {
    int16_t level;        // save level the stream belongs to; -1 = free slot
    int16_t flags;        // PS_STREAM_NOREAD, PS_STREAM_NOWRITE, token-mode bits
    int16_t generation;   // counts hand-outs, so a filter can tell its source was reused
    int16_t end_of_data;  // set by a filter that delivered its last byte
    unsigned char* cur;
    unsigned char* end;
    unsigned char* start;    // the slot's buffer, or the data of a memory stream
    int32_t position_base;   // stream position at end
    int (*refill)(PSStream*);
    int (*flush)(PSStream*);  // -1 on failure
    int (*close)(PSStream*);  // -1 when the stream's last bytes could not be written
    int (*seek)(PSStream*, int32_t offset);  // 0 on success
    int32_t source_to_close;  // index + 1 of the source closed with this filter; 0 = none
    PSStream* source;
    int16_t source_generation;
    char* name;
    void* private_data;
    intptr_t state[6];        // per filter kind
    unsigned char* buffer;    // the slot's own 256 bytes, kept while memory streams borrow start
};

extern PSStream PS_FileTable[PS_FILE_SLOTS + 1];

// Marks every record free. Buffers already given to slots are kept.
void PS_InitFileTable();

inline PSStream* PS_fileptr(int index) { return &PS_FileTable[index]; }
inline int PS_fileindex(const PSStream* s) { return static_cast<int>(s - PS_FileTable); }

// Save level of the stream in a slot, -1 for a free slot or a bad index.
int PS_FileSaveLevel(int index);
// The slots handed out since the table was set up lie below this bound:
// what looks for open streams need not look further.
int PS_FileSlotsUsed();

// Hands out a free slot (reclaiming an exhausted filter when none is
// free): its index with an empty buffer, no procedures and a new
// generation, or -1 after "WARNING: No more files for: <name>" and a dump
// of the table. The caller sets level, flags and procedures.
int PS_newfile(const char* name);

// Flushes, closes and frees a slot and the sources it owns (as long as
// their slots were not handed out again). "typecheck" for a bad index;
// "ioerror" when a write, flush or close failed (the slot is closed all
// the same), with errno the cause of the first failure.
int32_t PS_closefile(int index);

// A file object for a slot. Its length holds the slot's generation, so an
// object kept after its stream was closed and the slot reused is refused.
PSObject PS_fileobject(int index);
// The stream of a file object: 0, or "ioerror" when the slot was closed or
// handed out again since the object was made.
int32_t PS_streamof(const PSObject& file, PSStream** stream);

// Position of the next byte.
inline int32_t PS_fileposition(const PSStream* s) { return s->position_base - static_cast<int32_t>(s->end - s->cur); }

inline bool PS_stream_open(const PSStream* s) { return s->level >= 0; }

// The next byte after a refill; -1 at the end, on a free or unreadable stream.
int PS_getc(PSStream* s);
// 0, or -1 on a free or unwritable stream or a failed flush.
int PS_putc(PSStream* s, int byte);
// 0, or -1 when a byte could not be written (a failed flush).
int PS_write(PSStream* s, const char* bytes, int n);
// Each byte as two upper-case hexadecimal digits; 0 or -1 as PS_write.
int PS_writehex(PSStream* s, const char* bytes, int n);
// Bytes read; fewer than n only at the end of the data.
int PS_read(PSStream* s, char* buffer, int n);
// 1 on success, 0 on failure.
int PS_setfileposition(PSStream* s, int32_t offset);

// Streams by kind; each returns 0 and the slot in *index, or an error id:
// "limitcheck" without a free slot, "undefinedfilename" when the file
// cannot be opened. '\' in paths is taken as '/'.
int32_t PS_file(const char* path, const char* mode, int* index);
int32_t GZ_file(const char* path, const char* mode, int* index);
// A pipe from ("rb") or to ("wb") a command started without a shell; a
// command that cannot be started gives "undefinedfilename" after "ERROR:
// popen: <reason>". Closing the stream waits for the command.
int32_t PS_pipefile(const char* command, const char* mode, int* index);
// Exit code of the command whose pipe was closed last.
extern int PS_LastPipeExitCode;
// A read-only stream over memory that must outlive the stream.
int32_t PS_stringfile(const unsigned char* data, int32_t length, int* index);
// A read-only stream over a string, or over an array of strings read one
// after the other (with skip_odd, a string of odd length loses its last
// byte); "typecheck" for any other object.
int32_t PS_stringarrayfile(const PSObject& object, int skip_odd, int* index);
