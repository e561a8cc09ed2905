// Read-only streams over memory: one block, or an array of strings.
#include <cstring>

#include "ps/errors.h"
#include "ps/message.h"
#include "ps/stream.h"
#include "ps/vm.h"

namespace {

// state[0]: the data; state[1]: its length.
int memory_seek(PSStream* s, int32_t offset) {
    auto* data = reinterpret_cast<unsigned char*>(s->state[0]);
    int32_t length = static_cast<int32_t>(s->state[1]);
    // Offsets outside the data are clamped, so this seek cannot fail. end and position_base
    // already describe the whole block, which is why moving cur is enough: with 10 bytes and
    // offset 4, 10 - 6 gives position 4.
    if (offset < 0) offset = 0;
    if (offset > length) offset = length;
    s->cur = data + offset;
    return 0;
}

// state[0]: the elements; state[1]: their count; state[2]: the string
// being read; state[3]: skip_odd.
const PSObject* elements_of(PSStream* s) { return reinterpret_cast<const PSObject*>(s->state[0]); }

uint32_t usable_length(PSStream* s, const PSObject& string) {
    return (s->state[3] && (string.length & 1)) ? string.length - 1 : string.length;
}

// Makes string i the buffer; false when there is none.
bool enter_string(PSStream* s, intptr_t i, int32_t base_before) {
    // state[2] stays at the last string entered, so a further refill asks for the same missing
    // index and ends here again. end_of_data also lets PS_newfile reclaim the slot.
    if (i >= s->state[1]) {
        s->end_of_data = 1;
        s->cur = s->end;
        return false;
    }
    const PSObject& string = elements_of(s)[i];
    s->state[2] = i;
    if (PS_typeof(string) != PS_STRING) {
        PS_Message("....", " wrong type of string");
        // An element of another type reads as an empty string: the position does not move, and the
        // loops of the callers pass on to the next element.
        s->start = s->cur = s->end = s->buffer;
        s->position_base = base_before;
        return true;
    }
    uint32_t n = usable_length(s, string);
    s->start = s->cur = reinterpret_cast<unsigned char*>(string.value.string);
    s->end = s->start + n;
    s->position_base = base_before + static_cast<int32_t>(n);
    return true;
}

// state[2] starts at -1, so the first refill enters string 0. Empty strings are passed over,
// because a buffer without bytes would look like the end of the data to PS_getc.
int array_refill(PSStream* s) {
    while (enter_string(s, s->state[2] + 1, s->position_base))
        if (s->cur < s->end) return static_cast<int>(s->end - s->cur);
    return 0;
}

int array_seek(PSStream* s, int32_t offset) {
    s->end_of_data = 0;
    if (!enter_string(s, 0, 0)) return 0;
    if (offset <= 0) return 0;
    // Walks from string 0, adding up lengths until the base reaches the offset. With lengths 3 and
    // 4, offset 5 passes base 3, stops at base 7 and puts cur 2 bytes before the end of the second
    // string. An offset beyond the total leaves the stream at its end and still returns 0.
    while (s->position_base < offset)
        if (!enter_string(s, s->state[2] + 1, s->position_base)) return 0;
    s->cur = s->end - (s->position_base - offset);
    return 0;
}

int open_read_only(const char* slot_name, const char* stream_name) {
    int slot = PS_newfile(slot_name);
    if (slot < 0) return -1;
    PSStream& s = PS_FileTable[slot];
    s.level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    s.flags = PS_STREAM_NOWRITE;
    // The name is a literal, and streams opened here get no close procedure that would free it.
    s.name = const_cast<char*>(stream_name);
    return slot;
}

}  // namespace

int32_t PS_stringfile(const unsigned char* data, int32_t length, int* index) {
    int slot = open_read_only("PS_stringfile", "StringDecode");
    if (slot < 0) return PSE_limitcheck;
    PSStream& s = PS_FileTable[slot];
    s.start = s.cur = const_cast<unsigned char*>(data);
    // A negative length counts as empty. No refill procedure is set, so PS_getc returns -1 once
    // the block is used up.
    s.end = s.start + (length > 0 ? length : 0);
    s.position_base = length > 0 ? length : 0;
    s.state[0] = reinterpret_cast<intptr_t>(data);
    s.state[1] = s.position_base;
    s.seek = memory_seek;
    *index = slot;
    return 0;
}

int32_t PS_stringarrayfile(const PSObject& object, int skip_odd, int* index) {
    if (PS_typeof(object) == PS_STRING)
        return PS_stringfile(reinterpret_cast<const unsigned char*>(object.value.string),
                             static_cast<int32_t>(object.length), index);
    if (PS_typeof(object) != PS_ARRAY && PS_typeof(object) != PS_PACKEDARRAY) return PSE_typecheck;
    int slot = open_read_only("StringArray", "StringArrayDecode");
    if (slot < 0) return PSE_limitcheck;
    PSStream& s = PS_FileTable[slot];
    s.state[0] = reinterpret_cast<intptr_t>(object.value.array);
    s.state[1] = static_cast<intptr_t>(object.length);
    s.state[2] = -1;
    s.state[3] = skip_odd ? 1 : 0;
    s.refill = array_refill;
    s.seek = array_seek;
    *index = slot;
    return 0;
}
