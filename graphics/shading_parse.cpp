// Shading_Parse: a shading dictionary into a ShadingRecord.
#include <cstring>
#include <initializer_list>

#include "graphics/shading.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

constexpr const char* PARSE_ERROR = "Parse Shading ERROR: ";

// The initialiser in shading_keys is positional, so a new key must be added at the same place in
// both lists.
struct ShadingKeys {
    PSKey ShadingType, ColorSpace, Background, BBox, Function, Domain, Matrix, Coords, Extend, DataSource,
        BitsPerCoordinate, BitsPerComponent, BitsPerFlag, Decode, VerticesPerRow;
};

const ShadingKeys& shading_keys() {
    // Interned once, on the first call, and shared by later parses.
    static const ShadingKeys k = {
        PS_intern("ShadingType", 0), PS_intern("ColorSpace", 0), PS_intern("Background", 0),
        PS_intern("BBox", 0), PS_intern("Function", 0), PS_intern("Domain", 0),
        PS_intern("Matrix", 0), PS_intern("Coords", 0), PS_intern("Extend", 0),
        PS_intern("DataSource", 0), PS_intern("BitsPerCoordinate", 0), PS_intern("BitsPerComponent", 0),
        PS_intern("BitsPerFlag", 0), PS_intern("Decode", 0), PS_intern("VerticesPerRow", 0),
    };
    return k;
}

// An array of exactly `length` numbers into out (only the first `keep`
// are stored). Absent: 0 with out untouched, or "undefined" when required.
int32_t numbers(const PSDict* d, PSKey key, uint32_t length, float* out, bool required, uint32_t keep = ~0u) {
    const PSObject* o = PS_lookup(d, key);
    if (!o) return required ? PSE_undefined : 0;
    if (!PS_is_arraylike(*o)) return PSE_typecheck;
    if (o->length != length) return PSE_rangecheck;
    // Checked as a whole before anything is stored, so a failure leaves out untouched.
    if (int32_t e = Function_CheckNumbers(o->value.array, o->length)) return e;
    for (uint32_t i = 0; i < length && i < keep; ++i) out[i] = Function_Number(o->value.array[i]);
    return 0;
}

int32_t one_function(const PSObject& f, FunctionRecord* record) {
    if (PS_typeof(f) != PS_DICT) return PSE_typecheck;
    if (int32_t e = Function_Parse(f, record)) {
        PS_Message(PARSE_ERROR, "Function parsing error");
        return e;
    }
    return 0;
}

// Accepts either one function with c outputs or an array of c functions with one output each; for
// an RGB space that is one 3-output function or three 1-output ones. The number of inputs is left
// to functions_take, since it depends on the shading type.
int32_t parse_functions(const PSDict* d, ShadingRecord* s) {
    const PSObject* f = PS_lookup(d, shading_keys().Function);
    const int c = Shading_Components(s);
    // Only mesh types can do without a function, as their data may hold the colours themselves. An
    // unknown type is stored as 0 and so gets "undefined" here.
    if (!f) return s->type >= 4 ? 0 : PSE_undefined;
    if (PS_typeof(*f) == PS_DICT) {
        s->function_count = 1;
        if (int32_t e = one_function(*f, &s->functions[0])) return e;
        return s->functions[0].n == c ? 0 : PSE_rangecheck;
    }
    if (!PS_is_arraylike(*f)) return PSE_typecheck;
    if (f->length != static_cast<uint32_t>(c)) {
        PS_Message(PARSE_ERROR, "invalid size of function array");
        return PSE_rangecheck;
    }
    // The record has room for four functions: a space of more components
    // (DeviceN) needs one function giving all of them.
    if (c > SHADING_MAX_FUNCTIONS) return PSE_rangecheck;
    for (int i = 0; i < c; ++i) {
        // Counted before it is parsed, so that after an error Shading_Free also visits this record
        // and the ones before it. Later records are not touched.
        s->function_count = i + 1;
        if (int32_t e = one_function(f->value.array[i], &s->functions[i])) return e;
        if (s->functions[i].n != 1) {
            PS_Message(PARSE_ERROR, "Function should be 1-out");
            return PSE_rangecheck;
        }
    }
    return 0;
}

// Passes when there are no functions, which parse_mesh relies on for meshes that carry their
// colours directly.
int32_t functions_take(const ShadingRecord* s, int inputs) {
    for (int i = 0; i < s->function_count; ++i)
        if (s->functions[i].m != inputs) return PSE_rangecheck;
    return 0;
}

int32_t parse_extend(const PSDict* d, ShadingRecord* s) {
    const PSObject* o = PS_lookup(d, shading_keys().Extend);
    // Both flags keep the zero set by Shading_Parse, so the shading is not extended.
    if (!o) return 0;
    if (!PS_is_arraylike(*o)) return PSE_typecheck;
    if (o->length != 2) return PSE_rangecheck;
    for (int i = 0; i < 2; ++i) {
        if (PS_typeof(o->value.array[i]) != PS_BOOLEAN) return PSE_typecheck;
        s->extend[i] = o->value.array[i].value.word ? 1 : 0;
    }
    return 0;
}

// Reads a required integer that must be one of the allowed widths; it is stored only when it
// matches, and any other integer gives "rangecheck".
int32_t bits_entry(const PSDict* d, PSKey key, std::initializer_list<int> allowed, uint8_t* out) {
    const PSObject* o = PS_lookup(d, key);
    if (!o) return PSE_undefined;
    if (PS_typeof(*o) != PS_INTEGER) return PSE_typecheck;
    for (int v : allowed)
        if (o->value.integer == v) return *out = static_cast<uint8_t>(v), 0;
    return PSE_rangecheck;
}

// The flag of the first patch, when it can be seen without reading a file.
// A first patch has no previous patch to share an edge with.
int32_t check_first_patch(const ShadingRecord* s) {
    const PSObject& src = s->data_source;
    if (PS_typeof(src) == PS_STRING && src.length > 0) {
        const uint8_t first = static_cast<uint8_t>(src.value.string[0]);
        // The flag fills the top bits of the first byte, as the reader takes the highest bits
        // first. With 2 bits per flag, 0x40 >> 6 is 1 and is refused, while 0x3F >> 6 is 0 and
        // passes.
        return (first >> (8 - s->bits_per_flag)) != 0 ? PSE_rangecheck : 0;
    }
    if (PS_is_arraylike(src) && src.length > 0) {
        const PSObject& flag = src.value.array[0];
        // Not refused here: the mesh reader treats such an element as the end of the data.
        if (PS_typeof(flag) != PS_INTEGER && PS_typeof(flag) != PS_REAL) return 0;
        return Function_Number(flag) != 0 ? PSE_rangecheck : 0;
    }
    return 0;
}

int32_t parse_mesh(const PSDict* d, ShadingRecord* s) {
    const ShadingKeys& k = shading_keys();
    if (int32_t e = functions_take(s, 1)) return e;
    const PSObject* src = PS_lookup(d, k.DataSource);
    if (!src) return PSE_undefined;
    s->data_source = *src;
    // Only packed data needs widths and Decode; for an array these entries are not looked at and
    // the fields stay 0.
    if (PS_typeof(*src) == PS_STRING || PS_typeof(*src) == PS_FILE) {
        if (int32_t e = bits_entry(d, k.BitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32}, &s->bits_per_coordinate))
            return e;
        if (int32_t e = bits_entry(d, k.BitsPerComponent, {1, 2, 4, 8, 12, 16}, &s->bits_per_component)) return e;
        // A lattice has no flags, because its rows alone tell how the vertices connect.
        if (s->type != 5)
            if (int32_t e = bits_entry(d, k.BitsPerFlag, {2, 4, 8}, &s->bits_per_flag)) return e;
        // Decode holds the x and y pairs plus one pair per colour value: an RGB mesh needs 4 + 2 *
        // 3 = 10 numbers, but only 6 with a function, as each vertex then carries a single
        // parameter.
        const int values = s->function_count ? 1 : Shading_Components(s);
        if (int32_t e = numbers(d, k.Decode, static_cast<uint32_t>(4 + 2 * values), s->decode, true)) return e;
    } else if (!PS_is_arraylike(*src)) {
        return PSE_typecheck;
    }
    if (s->type == 5) {
        const PSObject* v = PS_lookup(d, k.VerticesPerRow);
        if (!v) return PSE_undefined;
        if (PS_typeof(*v) != PS_INTEGER) return PSE_typecheck;
        // One vertex in a row would leave no cell between neighbours.
        if (v->value.integer < 2) return PSE_rangecheck;
        s->vertices_per_row = v->value.integer;
    }
    if (s->type >= 6) return check_first_patch(s);
    return 0;
}

int32_t parse(const PSObject& dictionary, ShadingRecord* s) {
    if (PS_typeof(dictionary) != PS_DICT) return PSE_typecheck;
    const ShadingKeys& k = shading_keys();
    const PSDict* d = dictionary.value.dict;
    s->dictionary = dictionary.value.dict;

    const PSObject* type = PS_lookup(d, k.ShadingType);
    if (!type) return PSE_undefined;
    if (PS_typeof(*type) != PS_INTEGER) return PSE_typecheck;
    const int32_t shading_type = type->value.integer;
    // Mapped to 0 before narrowing, since a bare cast to eight bits would turn 257 into the valid
    // type 1.
    s->type = static_cast<uint8_t>(shading_type >= 1 && shading_type <= 7 ? shading_type : 0);

    const PSObject* space = PS_lookup(d, k.ColorSpace);
    if (!space) return PSE_undefined;
    // The space comes before Background and Function because its component count c sets the length
    // those entries must have.
    ColorSpace_InitGray(&s->color_space);
    if (int32_t e = Parse_ColorSpace(*space, &s->color_space, 0)) return e;
    s->color_space.pattern = PS_make_null();
    const int c = Shading_Components(s);

    // Marks Background as absent; numbers overwrites it only when the entry is there and valid.
    s->background[0] = -1;
    // The array must have c numbers, but the record keeps at most the first four, so a space with
    // more components does not overrun the field.
    if (int32_t e = numbers(d, k.Background, static_cast<uint32_t>(c), s->background, false, 4)) return e;
    if (int32_t e = numbers(d, k.BBox, 4, s->bbox, false)) return e;
    s->has_bbox = PS_lookup(d, k.BBox) ? 1 : 0;

    // Functions are looked at before an unknown type is refused.
    if (int32_t e = parse_functions(d, s)) return e;
    if (shading_type < 1 || shading_type > 7) return PSE_rangecheck;

    switch (shading_type) {
    case 1: {
        if (int32_t e = functions_take(s, 2)) return e;
        if (int32_t e = numbers(d, k.Domain, 4, s->domain, false)) return e;
        float m[6];
        // Without the entry the identity matrix from Shading_Parse stays in place.
        if (!PS_lookup(d, k.Matrix)) return 0;
        if (int32_t e = numbers(d, k.Matrix, 6, m, true)) return e;
        s->matrix = Matrix_FromValues(m);
        return 0;
    }
    case 2:
    case 3:
        if (int32_t e = functions_take(s, 1)) return e;
        if (int32_t e = numbers(d, k.Coords, shading_type == 2 ? 4 : 6, s->coords, true)) return e;
        if (int32_t e = numbers(d, k.Domain, 2, s->domain, false)) return e;
        return parse_extend(d, s);
    default:
        return parse_mesh(d, s);
    }
}

}  // namespace

int32_t Shading_Parse(const PSObject& dictionary, ShadingRecord* record) {
    // The zeroes serve as defaults: no functions, no extension, and Domain starting at 0. An error
    // at an early step therefore finds function_count at 0 and has nothing to free.
    std::memset(record, 0, sizeof *record);
    // Completes the default Domain: 0 1 0 1 for type 1, of which types 2 and 3 use the first pair,
    // 0 1.
    record->domain[1] = record->domain[3] = 1;
    Matrix_Identity(&record->matrix);
    const int32_t e = parse(dictionary, record);
    if (e) Shading_Free(record);
    return e;
}

void Shading_Free(ShadingRecord* record) {
    for (int i = 0; i < record->function_count; ++i) Function_Free(&record->functions[i]);
    // Makes a second call do nothing, so freeing again after a failed parse is harmless.
    record->function_count = 0;
}

void Shading_ApplyFunction(const ShadingRecord* s, const float* inputs, float* colour) {
    // A single function writes all its outputs to colour, so colour needs room for c values. In an
    // array each function has one output, checked by parse_functions, and fills only its own slot.
    if (s->function_count == 1) {
        Function_Eval(&s->functions[0], inputs, colour);
    } else if (s->function_count > 1) {
        for (int i = 0; i < s->function_count; ++i) Function_Eval(&s->functions[i], inputs, &colour[i]);
    } else {
        // Without functions inputs must hold c values, not one parameter.
        for (int i = 0; i < Shading_Components(s); ++i) colour[i] = inputs[i];
    }
}
