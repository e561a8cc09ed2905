// Function_Parse: a function dictionary into a FunctionRecord.
#include <cstring>

#include "graphics/function.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/stream.h"
#include "ps/xalloc.h"

namespace {

// Each tag is given to xmalloc and again to the matching xfree in Function_Free, so the pairs must
// stay in step.
constexpr const char* SAMPLES_TAG = "Function samples";
constexpr const char* STITCH_TAG = "Function stitching";

// Key ids, interned on first use.
struct FunctionKeys {
    PSKey FunctionType, Domain, Range, BitsPerSample, Size, DataSource, Order, Decode, Encode, N, C0, C1,
        Functions, Bounds;
};

const FunctionKeys& function_keys() {
    // The initialisers are matched to the members by position. A key added to one list must go to
    // the same place in the other, or lookups would silently use the wrong name.
    static const FunctionKeys k = {
        PS_intern("FunctionType", 0), PS_intern("Domain", 0), PS_intern("Range", 0),
        PS_intern("BitsPerSample", 0), PS_intern("Size", 0), PS_intern("DataSource", 0),
        PS_intern("Order", 0), PS_intern("Decode", 0), PS_intern("Encode", 0),
        PS_intern("N", 0), PS_intern("C0", 0), PS_intern("C1", 0),
        PS_intern("Functions", 0), PS_intern("Bounds", 0),
    };
    return k;
}


// An optional array of numbers of the given length (any length when
// `length` is negative). Absent leaves *out untouched and gives 0.
int32_t number_array(const PSDict* dict, PSKey key, int64_t length, const PSObject** out, uint32_t* got = nullptr) {
    const PSObject* o = PS_lookup(dict, key);
    if (!o) return 0;
    if (!PS_is_arraylike(*o)) return PSE_typecheck;
    // Lengths that depend on n or m are checked here, because the evaluators index these arrays
    // without looking at their length.
    if (length >= 0 && o->length != length) return PSE_rangecheck;
    // Runs before *out is set, so an error leaves the caller's pointer as it was. The record then
    // points into the dictionary's own array, not at a copy, and that array has to outlive the
    // record.
    if (int32_t e = Function_CheckNumbers(o->value.array, o->length)) return e;
    *out = o->value.array;
    if (got) *got = o->length;
    return 0;
}

int32_t required_integer_key(const PSDict* dict, PSKey key, int32_t* out) {
    const PSObject* o = PS_lookup(dict, key);
    if (!o) return PSE_undefined;
    // A real is refused even when it is whole: 8.0 gives a typecheck.
    if (PS_typeof(*o) != PS_INTEGER) return PSE_typecheck;
    *out = o->value.integer;
    return 0;
}

// The samples of a file DataSource: read from the file's start into a
// zero-filled buffer (a short file leaves zeros); the rest of the file is
// read and dropped.
int32_t read_file_samples(const PSObject& file, uint64_t needed, FunctionRecord* r) {
    PSStream* s = nullptr;
    if (int32_t e = PS_streamof(file, &s)) return e;
    if (PS_fileposition(s) != 0) PS_setfileposition(s, 0);
    auto* buffer = static_cast<uint8_t*>(pellix::xmalloc(needed ? needed : 1, SAMPLES_TAG));
    if (!buffer) return PSE_VMerror;
    std::memset(buffer, 0, needed ? needed : 1);
    uint64_t done = 0;
    while (done < needed) {
        // The count handed to PS_read is an int, so large data goes in pieces: 100000 bytes are
        // asked for as 65536 and then 34464.
        const int chunk = static_cast<int>(needed - done < 65536 ? needed - done : 65536);
        const int got = PS_read(s, reinterpret_cast<char*>(buffer + done), chunk);
        // End of file and a read error both stop the loop without failing the parse; the bytes not
        // reached stay zero.
        if (got <= 0) break;
        done += static_cast<uint64_t>(got);
    }
    if (done == needed)
        while (PS_getc(s) >= 0) {
        }
    // Ownership is marked by owned_samples, which Function_Free releases; the evaluators read
    // through samples, which may also point at a string.
    r->owned_samples = buffer;
    r->samples = buffer;
    r->sample_bytes = static_cast<uint32_t>(needed);
    return 0;
}

// Expects m already set by parse_at, and finds n before the arrays whose length depends on it.
int32_t parse_sampled(const PSDict* d, FunctionRecord* r) {
    const FunctionKeys& k = function_keys();
    const PSObject* range = PS_lookup(d, k.Range);
    if (!range) return PSE_undefined;
    uint32_t range_length = 0;
    if (int32_t e = number_array(d, k.Range, -1, &r->range, &range_length)) return e;
    if (range_length % 2) return PSE_rangecheck;
    // The output count comes from Range alone, one pair per output, which is why Range is required
    // for this type.
    r->n = static_cast<int32_t>(range_length / 2);
    if (r->n < 1 || r->n > FUNCTION_MAX_OUTPUTS) return PSE_rangecheck;

    int32_t bits = 0;
    if (int32_t e = required_integer_key(d, k.BitsPerSample, &bits)) return e;
    switch (bits) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32: break;
    default: return PSE_rangecheck;
    }
    r->bits = static_cast<int16_t>(bits);

    const PSObject* size = PS_lookup(d, k.Size);
    if (!size) return PSE_undefined;
    if (!PS_is_arraylike(*size)) return PSE_typecheck;
    if (size->length != static_cast<uint32_t>(r->m)) return PSE_rangecheck;
    // The sample count is checked against the data before anything is read,
    // so the evaluator's offsets always stay inside the samples.
    uint64_t samples = 1;
    for (uint32_t i = 0; i < size->length; ++i) {
        const PSObject& s = size->value.array[i];
        if (PS_typeof(s) != PS_INTEGER) return PSE_typecheck;
        if (s.value.integer < 1) return PSE_rangecheck;
        samples *= static_cast<uint64_t>(s.value.integer);
        // Tested after each factor: a product below 2^32 times a positive int32_t still fits in 64
        // bits, so the multiplication cannot wrap before the test sees it.
        if (samples > 0xFFFFFFFFull) return PSE_rangecheck;
    }
    r->size = size->value.array;
    // Rounded up to whole bytes: three 12-bit samples take 36 bits, so (36 + 7) / 8 = 5 bytes.
    // Samples are packed without padding between rows.
    const uint64_t needed = (samples * static_cast<uint64_t>(r->n) * static_cast<uint64_t>(bits) + 7) / 8;
    // Keeps the later casts to uint32_t exact.
    if (needed > 0x7FFFFFFFull) return PSE_rangecheck;

    const PSObject* order = PS_lookup(d, k.Order);
    r->order = 1;
    if (order) {
        if (PS_typeof(*order) != PS_INTEGER) return PSE_typecheck;
        if (order->value.integer != 1 && order->value.integer != 3) return PSE_rangecheck;
        r->order = static_cast<int16_t>(order->value.integer);
    }
    if (int32_t e = number_array(d, k.Decode, 2 * r->n, &r->decode)) return e;
    if (int32_t e = number_array(d, k.Encode, 2 * r->m, &r->encode)) return e;

    const PSObject* source = PS_lookup(d, k.DataSource);
    if (!source) return PSE_undefined;
    if (PS_typeof(*source) == PS_STRING) {
        // A longer string is accepted, and the bytes past needed are ignored.
        if (source->length < needed) return PSE_rangecheck;
        // Borrowed from the string object, so owned_samples stays null and Function_Free leaves
        // the bytes alone.
        r->samples = reinterpret_cast<const uint8_t*>(source->value.string);
        r->sample_bytes = static_cast<uint32_t>(needed);
        return 0;
    }
    if (PS_typeof(*source) == PS_FILE) return read_file_samples(*source, needed, r);
    return PSE_typecheck;
}

int32_t parse_exponential(const PSDict* d, FunctionRecord* r) {
    const FunctionKeys& k = function_keys();
    const PSObject* n = PS_lookup(d, k.N);
    if (!n) return PSE_undefined;
    if (PS_typeof(*n) != PS_INTEGER && PS_typeof(*n) != PS_REAL) return PSE_typecheck;
    r->exponent = Function_Number(*n);

    // The defaults C0 = [0] and C1 = [1].
    static const PSObject zero = PS_make_int(0), one = PS_make_int(1);
    // The defaults go in first, since number_array leaves them in place when a key is absent.
    r->c0 = &zero;
    r->c1 = &one;
    r->n = 1;
    uint32_t c0_length = 1;
    if (int32_t e = number_array(d, k.C0, -1, &r->c0, &c0_length)) return e;
    // C0 sets the output count, and a C1 that is present must have the same length.
    r->n = static_cast<int32_t>(c0_length);
    if (int32_t e = number_array(d, k.C1, r->n, &r->c1)) return e;
    // The default C1 has a single number. With a C0 of three numbers the evaluator would read past
    // it.
    if (!PS_lookup(d, k.C1) && r->n != 1) return PSE_rangecheck;
    // Also refuses an empty C0, which passes number_array with length 0.
    if (r->n < 1 || r->n > FUNCTION_MAX_OUTPUTS) return PSE_rangecheck;
    return 0;
}

int32_t parse_at(const PSObject& dictionary, FunctionRecord* r, int depth);

// Parses each subfunction through parse_at into an array owned by this record. An error returns at
// once without freeing, because Function_Parse releases the whole tree from the top.
int32_t parse_stitching(const PSDict* d, FunctionRecord* r, int depth) {
    const FunctionKeys& k = function_keys();
    const PSObject* functions = PS_lookup(d, k.Functions);
    if (!functions) return PSE_undefined;
    if (!PS_is_arraylike(*functions)) return PSE_typecheck;
    // Without subfunctions there is nothing to evaluate and no output count.
    if (functions->length == 0 || functions->length > 0xFFFF) return PSE_rangecheck;
    r->k = static_cast<int32_t>(functions->length);
    auto* subs = static_cast<FunctionRecord*>(
        pellix::xmalloc(sizeof(FunctionRecord) * static_cast<size_t>(r->k), STITCH_TAG));
    if (!subs) return PSE_VMerror;
    // Zeroed before the first subfunction is parsed, so that Function_Free can walk all k records
    // even when parsing stops halfway.
    std::memset(subs, 0, sizeof(FunctionRecord) * static_cast<size_t>(r->k));
    // Attached before the loop; otherwise an error inside it would leak the array.
    r->functions = subs;
    for (int32_t i = 0; i < r->k; ++i) {
        const PSObject& f = functions->value.array[i];
        if (PS_typeof(f) != PS_DICT) return PSE_typecheck;
        if (int32_t e = parse_at(f, &subs[i], depth + 1)) return e;
        if (i == 0) {
            // The first subfunction fixes the output count, and the others must agree because they
            // write to the same outputs array.
            r->n = subs[0].n;
        } else if (subs[i].n != r->n) {
            PS_Message("ERROR: ", "Inconsistent stitch subfunctions");
            return PSE_rangecheck;
        }
    }
    // number_array takes an absent key as success, so required keys are looked up first.
    if (!PS_lookup(d, k.Bounds)) return PSE_undefined;
    // One number fewer than there are subfunctions; a single subfunction needs an empty Bounds
    // array.
    if (int32_t e = number_array(d, k.Bounds, r->k - 1, &r->bounds)) return e;
    if (!PS_lookup(d, k.Encode)) return PSE_undefined;
    return number_array(d, k.Encode, 2 * r->k, &r->stitch_encode);
}

int32_t parse_at(const PSObject& dictionary, FunctionRecord* r, int depth) {
    // Cleared before the first check, so that after an early error Function_Free finds null
    // pointers and not leftover memory.
    std::memset(r, 0, sizeof *r);
    if (PS_typeof(dictionary) != PS_DICT) return PSE_typecheck;
    // Stops a stitching dictionary that contains itself, directly or through others, from
    // recursing without end.
    if (depth >= FUNCTION_MAX_NESTING) return PSE_rangecheck;
    const FunctionKeys& k = function_keys();
    const PSDict* d = dictionary.value.dict;
    r->dictionary = dictionary.value.dict;
    if (int32_t e = required_integer_key(d, k.FunctionType, &r->type)) return e;

    const PSObject* domain = PS_lookup(d, k.Domain);
    if (!domain) return PSE_undefined;
    if (!PS_is_arraylike(*domain)) return PSE_typecheck;
    if (domain->length % 2) return PSE_rangecheck;
    if (int32_t e = Function_CheckNumbers(domain->value.array, domain->length)) return e;
    r->domain = domain->value.array;
    r->m = static_cast<int32_t>(domain->length / 2);
    // Every evaluator reads at least the first Domain pair.
    if (r->m < 1 || r->m > FUNCTION_MAX_INPUTS) return PSE_rangecheck;

    int32_t e = 0;
    switch (r->type) {
    case 0: e = parse_sampled(d, r); break;
    case 2: e = parse_exponential(d, r); break;
    case 3: e = parse_stitching(d, r, depth); break;
    default: return PSE_rangecheck;
    }
    // parse_sampled has already read Range. For the other types it is optional and read last,
    // because its length depends on the n they have just set.
    if (e || r->type == 0) return e;
    const PSObject* range = PS_lookup(d, k.Range);
    if (range && !PS_is_arraylike(*range)) return PSE_typecheck;
    return number_array(d, k.Range, 2 * r->n, &r->range);
}

}  // namespace

int32_t Function_CheckNumbers(const PSObject* objects, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (PS_typeof(objects[i]) != PS_INTEGER && PS_typeof(objects[i]) != PS_REAL) return PSE_typecheck;
    return 0;
}

// On failure the record is left zeroed with nothing to release. On success the caller owns it and
// has to pass it to Function_Free.
int32_t Function_Parse(const PSObject& dictionary, FunctionRecord* record) {
    const int32_t e = parse_at(dictionary, record, 0);
    if (e) Function_Free(record);
    return e;
}

// Releases the subfunctions before the array that holds them. The final clearing means a second
// call on the same record frees nothing.
void Function_Free(FunctionRecord* record) {
    if (record->functions) {
        for (int32_t i = 0; i < record->k; ++i) Function_Free(&record->functions[i]);
        pellix::xfree(record->functions, STITCH_TAG);
    }
    if (record->owned_samples) pellix::xfree(record->owned_samples, SAMPLES_TAG);
    std::memset(record, 0, sizeof *record);
}
