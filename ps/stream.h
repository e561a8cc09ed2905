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
    void (*close)(PSStream*);
    int (*seek)(PSStream*, int32_t offset);  // 0 on success
    int32_t source_to_close;  // index + 1 of the source closed with this filter; 0 = none
    PSStream* source;
    int16_t source_generation;
    char* name;
    void* private_data;
    intptr_t state[6];        // per filter kind
};

extern PSStream PS_FileTable[PS_FILE_SLOTS + 1];

// Marks every record free. Buffers already given to slots are kept.
void PS_InitFileTable();

inline PSStream* PS_fileptr(int index) { return &PS_FileTable[index]; }

// Save level of the stream in a slot, -1 for a free slot or a bad index.
int PS_FileSaveLevel(int index);
