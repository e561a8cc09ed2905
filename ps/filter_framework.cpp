// The filter table, construction by name, and binding of sources and
// targets.
#include <cstdio>
#include <cstring>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/filter.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"
#include "ps/save.h"

namespace {

// Finds a filter's constructor by name, gives it a stream slot, and connects the filter to the
// stream it reads or writes. PS_newfilter looks up the row and Filter_Open takes the slot and runs
// the constructor; Filter_Make lets filterdict override that. Constructors use the Prepare
// functions, which wrap a procedure or string in a helper slot, and Filter_BindSource, which
// records the slot with its generation. Filter_Source compares that generation at each use, so a
// reused slot isn't mistaken for the old source. The name ids stay 0 until intern_table fills them
// in.
PSFilterDef filter_table[] = {
    {0, Filter_NewBufferWrite, "BufferWrite"},
    {0, Filter_NewBufferRead, "BufferRead"},
    {0, Filter_NewEexecEncode, "eexecEncode"},
    {0, Filter_NewEexecDecode, "eexecDecode"},
    {0, Filter_NewPFBDecode, "PFBDecode"},
    {0, Filter_NewASCII85Decode, "ASCII85Decode"},
    {0, Filter_NewASCIIHexDecode, "ASCIIHexDecode"},
    {0, Filter_NewLZWDecode, "LZWDecode"},
    {0, Filter_NewLZWEncode, "LZWEncode"},
    {0, Filter_NewRunLengthDecode, "RunLengthDecode"},
    {0, Filter_NewFlateEncode, "FlateEncode"},
    {0, Filter_NewFlateDecode, "FlateDecode"},
    {0, Filter_NewProcDecode, "ProcDecode"},
    {0, Filter_NewStringDecode, "stringDecode"},
    {0, Filter_NewSubFileDecode, "SubFileDecode"},
    {0, Filter_NewNullEncode, "NullEncode"},
    {0, Filter_NewReusableStreamDecode, "ReusableStreamDecode"},
};

// Read when a FlateEncode filter is constructed, so a change affects only filters made later.
int flate_level = 1;

// In bytes. Four colors at 8 bits allow up to 4194304 columns; one more is a rangecheck.
constexpr int64_t MAX_PREDICTOR_ROW = 16 << 20;

void intern_table() {
    static bool interned = false;
    if (interned) return;
    for (PSFilterDef& row : filter_table) row.name_id = PS_intern(row.name, 0);
    interned = true;
}

// A slot with a negative level counts as free, so taking one means giving it this level.
int16_t current_level() { return static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel()); }

// A new slot of the given access, level set so that a second PS_newfile
// does not hand out the same slot.
int new_helper_slot(const char* name, int16_t flags) {
    // Returns -1 when no slot is free; the callers turn that into limitcheck.
    int slot = PS_newfile(name);
    if (slot < 0) return -1;
    PSStream& s = PS_FileTable[slot];
    s.level = current_level();
    s.flags = flags;
    return slot;
}

// Seeks within a string source. state[0] holds its first byte and position_base its length, so
// offsets are clamped to the string: for 10 bytes, 25 goes to the end and -3 to the start.
int target_memory_seek(PSStream* s, int32_t offset) {
    auto* data = reinterpret_cast<unsigned char*>(s->state[0]);
    if (offset < 0) offset = 0;
    if (offset > s->position_base) offset = s->position_base;
    s->cur = data + offset;
    return 0;
}

int32_t integer_entry(const PSDict* dict, const char* key, int* value) {
    const PSObject* v = PS_lookup(dict, PS_intern(key, 0));
    // A missing key leaves *value alone, which keeps the caller's default.
    if (!v) return 0;
    if (PS_typeof(*v) != PS_INTEGER) return PSE_typecheck;
    *value = v->value.integer;
    return 0;
}

}  // namespace

int32_t PS_newfilter(int32_t name_id, int* index) {
    // Must come before the search, since ids are compared and not names.
    intern_table();
    const PSFilterDef* row = nullptr;
    for (const PSFilterDef& r : filter_table)
        if (r.name_id == name_id) row = &r;
    return Filter_Open(row, row ? row->name : PS_namestring(name_id), index);
}

int32_t Filter_Open(const PSFilterDef* row, const char* name, int* index) {
    // The slot is taken before the row is checked, so a full table gives limitcheck even for an
    // unknown name.
    int slot = PS_newfile(name);
    if (slot < 0) {
        PS_Message("ERROR: Not enought free file handlers for: ", name);
        return PSE_limitcheck;
    }
    if (!row) {
        PS_Message("Call unknown Filter: ", name);
        return PSE_undefinedfiltername;  // the slot's level was never set: it is still free
    }
    PSStream* s = PS_fileptr(slot);
    // Marks the slot as taken before the constructor runs; otherwise a helper slot made for a
    // string or procedure operand could be this same slot.
    s->level = current_level();
    s->name = const_cast<char*>(row->name);  // a constructor may name its stream otherwise
    if (int32_t error = row->construct(s)) {
        // Frees the slot again and bars both reading and writing through it.
        s->level = -1;
        s->flags = PS_STREAM_NOREAD | PS_STREAM_NOWRITE;
        return error;
    }
    *index = slot;
    return 0;
}

int32_t Filter_Make(int32_t name_id, PSExecFrame* frame, bool* raised) {
    *raised = false;
    // A definition in filterdict takes precedence over the built-in table, even for a name the
    // table has.
    if (const PSObject* defined = PS_filterdict ? PS_lookup(PS_filterdict, name_id) : nullptr) {
        *raised = true;
        return PS_execobject(*defined, frame);
    }
    int index;
    if (int32_t error = PS_newfilter(name_id, &index)) return error;
    if (PS_push(PS_fileobject(index))) {
        // No file object reached the stack, so nothing could close the new filter later.
        PS_closefile(index);
        return PSE_stackoverflow;
    }
    return 0;
}

int32_t Prepare_FilterSource(const PSObject& source, int* index, int* close_index, const char* name) {
    // The mask keeps the executable bit, so only executable arrays count as procedures; a literal
    // array ends in the typecheck below.
    int kind = source.type & PS_DISPATCH_MASK;
    if (kind == (PS_ARRAY | PS_EXEC) || kind == (PS_PACKEDARRAY | PS_EXEC)) {
        int slot = new_helper_slot(name, PS_STREAM_NOWRITE);
        if (slot < 0) return PSE_limitcheck;
        PSStream& s = PS_FileTable[slot];
        s.name = const_cast<char*>(".ProcDecode.");
        Filter_SetProcedure(&s, source);
        s.refill = ProcDecode_Read;
        *index = slot;
        *close_index = slot + 1;
        return 0;
    }
    if (PS_typeof(source) == PS_STRING) {
        int slot = new_helper_slot(name, PS_STREAM_NOWRITE);
        if (slot < 0) return PSE_limitcheck;
        PSStream& s = PS_FileTable[slot];
        s.name = const_cast<char*>(".StringDecode.");
        // Reads the string's own memory, without a copy. With position_base equal to the length, a
        // 5-byte string starts at position 5 - 5 = 0.
        s.start = s.cur = reinterpret_cast<unsigned char*>(source.value.string);
        s.end = s.start + source.length;
        s.position_base = static_cast<int32_t>(source.length);
        s.state[0] = reinterpret_cast<intptr_t>(s.start);
        s.seek = target_memory_seek;
        *index = slot;
        *close_index = slot + 1;
        return 0;
    }
    if (PS_typeof(source) == PS_FILE) {
        PSStream* s;
        // A file is used through its existing slot. The zero close_index means closing the filter
        // leaves it open unless CloseSource asks otherwise.
        if (int32_t error = PS_streamof(source, &s)) return error;
        *index = PS_fileindex(s);
        *close_index = 0;
        return 0;
    }
    PS_Message("Prepare_FilterSource: ", "Wrong source Type");
    return PSE_typecheck;
}

int32_t Prepare_FilterTarget(const PSObject& target, int* index, int* close_index, const char* name) {
    if (PS_typeof(target) == PS_STRING) {
        // The filter writes into the string from now on.
        if (int32_t error = PS_stringchange(target, 0, target.length)) return error;
        int slot = new_helper_slot(name, PS_STREAM_NOREAD);
        if (slot < 0) return PSE_limitcheck;
        PSStream& s = PS_FileTable[slot];
        s.name = const_cast<char*>(".StringEncode.");
        // Encoded bytes land directly in the string. No flush procedure is set, and
        // write_to_target relies on that to treat a full string as a normal end, not a failure.
        s.start = s.cur = reinterpret_cast<unsigned char*>(target.value.string);
        s.end = s.start + target.length;
        s.position_base = static_cast<int32_t>(target.length);
        *index = slot;
        *close_index = slot + 1;
        return 0;
    }
    if (PS_typeof(target) == PS_FILE) {
        PSStream* s;
        if (int32_t error = PS_streamof(target, &s)) return error;
        *index = PS_fileindex(s);
        *close_index = 0;
        return 0;
    }
    PS_Message("Prepare_FilterTarget: ", "Wrong source Type");
    return PSE_typecheck;
}

void Filter_BindSource(PSStream* filter, int index, int close_index, bool close_source) {
    PSStream* source = PS_fileptr(index);
    filter->source = source;
    filter->source_generation = source->generation;
    // Stored as slot + 1 so that 0 can mean none. A helper in slot 7 gives 8; a file in slot 7
    // gives 8 with close_source and 0 without.
    filter->source_to_close = close_index ? close_index : (close_source ? index + 1 : 0);
}

PSStream* Filter_Source(PSStream* filter) {
    PSStream* source = filter->source;
    // The pointer alone proves nothing, as slots are reused: a negative level means closed, a
    // different generation means handed out again.
    if (!source || source->level < 0 || source->generation != filter->source_generation) return nullptr;
    return source;
}

bool Filter_SourceReady(PSStream* source) {
    // Callers read from cur to end directly, so a refill is forced only when that range is empty.
    if (source->cur < source->end) return true;
    if (PS_getc(source) < 0) return false;
    --source->cur;  // PS_getc took the byte out of the refilled buffer: give it back
    return true;
}

int32_t Filter_CloseSource(const PSDict* dict, int* flag) {
    static int32_t key = PS_intern("CloseSource", 0);
    *flag = 0;
    if (!dict) return 0;
    const PSObject* v = PS_lookup(dict, key);
    if (!v) return 0;
    // A missing dictionary or key means false, but a value of another type is an error.
    if (PS_typeof(*v) != PS_BOOLEAN) return PSE_typecheck;
    *flag = v->value.word != 0;
    return 0;
}

int32_t FilterPredictorParams(const PSDict* dict, PSPredictorParams* params) {
    *params = PSPredictorParams{};
    if (!dict) return 0;
    // Stops at the first wrong type, so after an error params may be partly filled and must not be
    // used.
    if (int32_t e = integer_entry(dict, "Predictor", &params->predictor)) return e;
    if (int32_t e = integer_entry(dict, "Columns", &params->columns)) return e;
    if (int32_t e = integer_entry(dict, "Colors", &params->colors)) return e;
    if (int32_t e = integer_entry(dict, "BitsPerComponent", &params->bits_per_component)) return e;
    int p = params->predictor, bpc = params->bits_per_component;
    // 1 is no prediction, 2 the TIFF predictor and 10 to 15 the PNG ones; 3 to 9 are not defined.
    if (!(p == 1 || p == 2 || (p >= 10 && p <= 15))) return PSE_rangecheck;
    if (params->columns < 1 || params->colors < 1 || params->colors > 4) return PSE_rangecheck;
    if (!(bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8)) return PSE_rangecheck;
    // The decoder keeps two rows; a damaged Columns must not size them.
    if (static_cast<int64_t>(params->columns) * params->colors * bpc / 8 > MAX_PREDICTOR_ROW) return PSE_rangecheck;
    // The fixed text takes 32 characters and the checked values at most 14, so the line fits.
    char line[96];
    std::snprintf(line, sizeof line, "Predictor=%d, Cols=%d, Colors=%d, BPC=%d", p, params->columns,
                  params->colors, bpc);
    PS_Message("INFO: Filter ", line);
    return 0;
}

// Clamps to zlib's range: -1 becomes 0 and 12 becomes 9, so zlib's own default of -1 can't be
// chosen here.
void PS_SetFlateLevel(int level) { flate_level = level < 0 ? 0 : level > 9 ? 9 : level; }
int PS_FlateLevel() { return flate_level; }
