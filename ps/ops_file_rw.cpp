// Reading, writing and positioning files.
#include <zlib.h>

#include "ps/errors.h"
#include "ps/filter.h"
#include "ps/filters/hex_digit.h"
#include "ps/objtext.h"
#include "ps/ops_file.h"
#include "ps/opstack.h"
#include "ps/save.h"

namespace {

bool readable(const PSStream* s) { return !(s->flags & PS_STREAM_NOREAD); }
bool writable(const PSStream* s) { return !(s->flags & PS_STREAM_NOWRITE); }

int next_byte(PSStream* s) { return s->cur < s->end ? *s->cur++ : PS_getc(s); }

// Gives back the byte just read; it is still in the buffer.
void unread(PSStream* s) { --s->cur; }

// file string op: the operands of the string readers and writers.
int32_t stream_and_string(PSStream** s, bool for_reading) {
    if (PS_ocount < 2) return PSE_stackunderflow;
    if (PS_typeof(PS_top()) != PS_STRING) return PSE_typecheck;
    if (int32_t error = PS_FileOperand(1, s)) return error;
    if (for_reading ? !readable(*s) : !writable(*s)) return PSE_invalidaccess;
    // Reading fills the string.
    return for_reading ? PS_stringchange(PS_top(), 0, PS_top().length) : 0;
}

// Replaces file and string by the first n bytes of the string and flag.
void push_substring(int32_t n, bool flag) {
    PSObject sub = PS_top();
    sub.length = static_cast<uint32_t>(n);
    PS_ocount -= 2;
    PS_ostack[PS_ocount++] = sub;
    PS_ostack[PS_ocount++] = PS_make_bool(flag);
}

}  // namespace

// int string crc32 int: zlib's CRC-32 of the bytes, continued from int
int32_t OP_crc32(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING || PS_typeof(PS_top(1)) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    const PSObject& bytes = PS_top();
    uLong crc = 0;
    if (bytes.length > 0)
        crc = crc32(static_cast<uint32_t>(PS_top(1).value.integer), reinterpret_cast<const Bytef*>(bytes.value.string),
                    bytes.length);
    --PS_ocount;
    PS_top() = PS_make_int(static_cast<int32_t>(crc));
    return 0;
}

// file read int true, or false
int32_t OP_read(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSStream* s;
    if (int32_t error = PS_FileOperand(0, &s)) return PS_fail(call, error);
    if (!readable(s)) return PS_fail(call, PSE_invalidaccess);
    if (call.count + 1 > PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    int c = next_byte(s);
    if (c < 0) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    PS_top() = PS_make_int(c);
    PS_ostack[PS_ocount++] = PS_make_bool(true);
    return 0;
}

// file int write -
int32_t OP_write(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    PSStream* s;
    if (int32_t error = PS_FileOperand(1, &s)) return PS_fail(call, error);
    if (!writable(s)) return PS_fail(call, PSE_invalidaccess);
    int byte = PS_top().value.integer & 0xFF;
    if (s->cur < s->end) {
        *s->cur++ = static_cast<unsigned char>(byte);
    } else if (PS_putc(s, byte) != 0) {
        return PS_fail(call, PSE_ioerror);
    }
    PS_ocount -= 2;
    return 0;
}

// file string readhexstring substring bool: pairs of hexadecimal digits,
// other characters skipped
int32_t OP_readhexstring(PSOpCall& call) {
    PSStream* s;
    if (int32_t error = stream_and_string(&s, true)) return PS_fail(call, error);
    auto* out = reinterpret_cast<unsigned char*>(PS_top().value.string);
    int32_t capacity = static_cast<int32_t>(PS_top().length), n = 0;
    int high = -1;
    while (n < capacity) {
        int c = next_byte(s);
        if (c < 0) break;
        int d = pellix::ps::hex_digit_value(static_cast<uint8_t>(c));
        if (d < 0) continue;
        if (high < 0) {
            high = d;
        } else {
            out[n++] = static_cast<unsigned char>(high << 4 | d);
            high = -1;
        }
    }
    push_substring(n, n == capacity);
    return 0;
}

// file string writehexstring -
int32_t OP_writehexstring(PSOpCall& call) {
    PSStream* s;
    if (int32_t error = stream_and_string(&s, false)) return PS_fail(call, error);
    if (PS_writehex(s, PS_top().value.string, static_cast<int>(PS_top().length)) != 0)
        return PS_fail(call, PSE_ioerror);
    PS_ocount -= 2;
    return 0;
}

// file string readstring substring bool: true when the string was filled
int32_t OP_readstring(PSOpCall& call) {
    PSStream* s;
    if (int32_t error = stream_and_string(&s, true)) return PS_fail(call, error);
    int32_t capacity = static_cast<int32_t>(PS_top().length);
    int32_t n = PS_read(s, PS_top().value.string, capacity);
    push_substring(n, n == capacity);
    return 0;
}

// file string writestring -
int32_t OP_writestring(PSOpCall& call) {
    PSStream* s;
    if (int32_t error = stream_and_string(&s, false)) return PS_fail(call, error);
    if (PS_write(s, PS_top().value.string, static_cast<int>(PS_top().length)) != 0)
        return PS_fail(call, PSE_ioerror);
    PS_ocount -= 2;
    return 0;
}

// file string readline substring bool: up to CR, LF or CR LF, which is
// consumed and not stored; false at the end of the data
int32_t OP_readline(PSOpCall& call) {
    PSStream* s;
    if (int32_t error = stream_and_string(&s, true)) return PS_fail(call, error);
    auto* out = reinterpret_cast<unsigned char*>(PS_top().value.string);
    int32_t capacity = static_cast<int32_t>(PS_top().length), n = 0;
    for (;;) {
        int c = next_byte(s);
        if (c < 0) {
            push_substring(n, false);
            return 0;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                int after = next_byte(s);
                if (after >= 0 && after != '\n') unread(s);
            }
            push_substring(n, true);
            return 0;
        }
        if (n == capacity) {
            unread(s);
            return PS_fail(call, PSE_rangecheck);
        }
        out[n++] = static_cast<unsigned char>(c);
    }
}

// file bytesavailable int
int32_t OP_bytesavailable(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSStream* s;
    if (int32_t error = PS_FileOperand(0, &s)) return PS_fail(call, error);
    PS_top() = PS_make_int(Filter_BytesAvailable(s));
    return 0;
}

// - flush -: the script's printed text goes out
int32_t OP_flush(PSOpCall&) {
    PS_printflush();
    return 0;
}

// file flushfile -: a reading stream is read to its end; a writing one
// hands its buffered bytes on at once
int32_t OP_flushfile(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSStream* s;
    if (int32_t error = PS_FileOperand(0, &s)) return PS_fail(call, error);
    if (readable(s)) {
        while (next_byte(s) >= 0) s->cur = s->end;
    } else if (s->flush && s->flush(s) == -1) {
        return PS_fail(call, PSE_ioerror);
    }
    --PS_ocount;
    return 0;
}

// file resetfile -
int32_t OP_resetfile(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSStream* s;
    if (int32_t error = PS_FileOperand(0, &s)) return PS_fail(call, error);
    PS_setfileposition(s, 0);
    --PS_ocount;
    return 0;
}

// file object int writeobject -
int32_t OP_writeobject(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    PSStream* s;
    if (int32_t error = PS_FileOperand(2, &s)) return PS_fail(call, error);
    if (!writable(s)) return PS_fail(call, PSE_invalidaccess);
    if (int32_t error = PS_writeobject(PS_top(1), s, 10)) return PS_fail(call, error);
    PS_ocount -= 3;
    return 0;
}

// file fileposition int
int32_t OP_fileposition(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSStream* s;
    if (int32_t error = PS_FileOperand(0, &s)) return PS_fail(call, error);
    PS_top() = PS_make_int(PS_fileposition(s));
    return 0;
}

// file int setfileposition -
int32_t OP_setfileposition(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    PSStream* s;
    if (int32_t error = PS_FileOperand(1, &s)) return PS_fail(call, error);
    if (!PS_setfileposition(s, PS_top().value.integer)) return PS_fail(call, PSE_invalidaccess);
    PS_ocount -= 2;
    return 0;
}

// file int setfilebytesavailable -: sets the position base
int32_t OP_setfilebytesavailable(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    PSStream* s;
    if (int32_t error = PS_FileOperand(1, &s)) return PS_fail(call, error);
    s->position_base = PS_top().value.integer;
    PS_ocount -= 2;
    return 0;
}
