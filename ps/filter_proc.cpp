// Sources that are procedures or strings: ProcDecode and stringDecode.
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/opstack.h"

namespace {

void proc_end_data(PSStream* s) {
    s->start = s->cur = s->end = s->buffer;
    s->end_of_data = 1;
}

// With no refill the window is the whole string, so position_base is its length: for 10 bytes,
// offset 25 goes to 10, the end, and -3 to 0.
int string_seek(PSStream* s, int32_t offset) {
    if (offset < 0) offset = 0;
    if (offset > s->position_base) offset = s->position_base;
    s->cur = s->start + offset;
    return 0;
}

}  // namespace

// state[0]: the body; state[1]: its length in the low 32 bits and the
// type byte above them.
void Filter_SetProcedure(PSStream* s, const PSObject& proc) {
    // Only the address of the body is kept, so the array must outlive the stream.
    s->state[0] = reinterpret_cast<intptr_t>(proc.value.array);
    // Length 5 with type byte 2 packs to 0x0000000200000005, which needs a 64-bit intptr_t.
    s->state[1] = static_cast<intptr_t>(proc.length) | (static_cast<intptr_t>(proc.type) << 32);
}

PSObject Filter_Procedure(const PSStream* s) {
    PSObject proc = PS_make(static_cast<uint8_t>(s->state[1] >> 32), static_cast<uint32_t>(s->state[1] & 0xFFFFFFFF));
    proc.value.array = reinterpret_cast<PSObject*>(s->state[0]);
    return proc;
}

int ProcDecode_Read(PSStream* s) {
    if (s->end_of_data) return 0;
    int count = PS_ocount;
    int32_t error = PS_execobject(Filter_Procedure(s), nullptr);
    if (error) {
        PS_Message("ProcDecode_Read ERROR: ", "Execution Error");
        PS_handleerror(error);
        proc_end_data(s);
        return -1;
    }
    // The procedure has to leave the stack deeper than it found it: from depth 3, a depth of 4
    // counts as a result, while 3 or less means nothing was returned.
    if (PS_ocount <= count) {
        PS_Message("ProcDecode_Read ERROR: ", "No return");
        proc_end_data(s);
        return -1;
    }
    PSObject result = PS_top();
    --PS_ocount;
    if (PS_typeof(result) != PS_STRING) {
        PS_Message("ProcDecode_Read ERROR: ", "Wrong Type");
        PS_handleerror(PSE_typecheck);
        proc_end_data(s);
        return -1;
    }
    // An empty string is the procedure's regular way to end the data, so it gives 0 and no
    // message, unlike the failures above.
    if (result.length == 0) {
        proc_end_data(s);
        return 0;
    }
    // The window is the returned string itself, so changes made to that string before it is read
    // show up in the data.
    s->start = s->cur = reinterpret_cast<unsigned char*>(result.value.string);
    s->end = s->start + result.length;
    s->position_base += static_cast<int32_t>(result.length);
    return static_cast<int>(result.length);
}

// proc /ProcDecode filter file
int32_t Filter_NewProcDecode(PSStream* s) {
    if (PS_ocount < 1) return PSE_stackunderflow;
    const PSObject& proc = PS_top();
    if (!PS_is_procedure(proc)) return PSE_typecheck;
    s->flags = PS_STREAM_NOWRITE;
    Filter_SetProcedure(s, proc);
    s->refill = ProcDecode_Read;
    --PS_ocount;
    return 0;
}

// string /stringDecode filter file
int32_t Filter_NewStringDecode(PSStream* s) {
    if (PS_ocount < 1) return PSE_stackunderflow;
    const PSObject& string = PS_top();
    if (PS_typeof(string) != PS_STRING) return PSE_typecheck;
    s->flags = PS_STREAM_NOWRITE;
    s->start = s->cur = reinterpret_cast<unsigned char*>(string.value.string);
    s->end = s->start + string.length;
    s->position_base = static_cast<int32_t>(string.length);
    s->seek = string_seek;
    // Popped only after the checks, so an error return leaves the operand in place.
    --PS_ocount;
    return 0;
}
