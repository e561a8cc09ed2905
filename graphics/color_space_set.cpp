// setcolor: resolving components through lookups, tint transforms and CIE
// decoding down to device RGB.
#include <algorithm>

#include "graphics/gstate.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/opstack.h"

namespace {

// An empty procedure counts as absent here, so decode hands its value back unchanged instead of
// running anything.
bool has_array_elements(const PSObject& proc) {
    const int type = PS_typeof(proc);
    return (type == PS_ARRAY || type == PS_PACKEDARRAY) && proc.length > 0;
}

// A NaN fails both comparisons and then v == v, so it becomes lo; table_index relies on this,
// since its fraction is cast to int.
float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : (v == v ? v : lo)); }

// A decode procedure, when present, maps one value.
float decode(const PSObject& proc, const char* name, float v) {
    if (!has_array_elements(proc)) return v;
    float out = 0;
    // When the procedure fails the result is 0, because Run_ColorProc zeroes its outputs before it
    // starts.
    Run_ColorProc(proc, name, 1, &v, 1, &out);
    return out;
}

// out[i] = m[i] * in[0] + m[i + 3] * in[1] + m[i + 6] * in[2]
void apply3(const float* m, const float* in, float* out) {
    // in and out must be different arrays: out[0] is written before in[0] is read again for
    // out[1].
    for (int i = 0; i < 3; ++i) out[i] = m[i] * in[0] + m[i + 3] * in[1] + m[i + 6] * in[2];
}

// Position of v in [lo, hi] as 0..1; an empty range gives 0 instead of a
// division by zero.
float normalise(float v, float lo, float hi) { return hi > lo ? (v - lo) / (hi - lo) : 0.0f; }

// The last step of the CIE families: what arrives may lie outside RangeLMN, as it comes straight
// from a matrix, so it is clamped before the decode procedures see it.
void lmn_stage(ColorSpace* r, const float* lmn_in) {
    static const char* const names[3] = {"DecodeLMN-L", "DecodeLMN-M", "DecodeLMN-N"};
    float lmn[3], xyz[3], rgb[3];
    for (int i = 0; i < 3; ++i)
        lmn[i] = decode(r->DecodeLMN[i], names[i], clamp(lmn_in[i], r->RangeLMN[2 * i], r->RangeLMN[2 * i + 1]));
    apply3(r->MatrixLMN, lmn, xyz);
    Color_XYZToRGB(xyz[0], xyz[1], xyz[2], rgb);
    PS_setrgbcolor(rgb[0], rgb[1], rgb[2]);
}

void abc_stage(ColorSpace* r, const float* abc_in) {
    static const char* const names[3] = {"DecodeABC-A", "DecodeABC-B", "DecodeABC-C"};
    float abc[3], lmn[3];
    for (int i = 0; i < 3; ++i)
        abc[i] = decode(r->DecodeABC[i], names[i], clamp(abc_in[i], r->RangeABC[2 * i], r->RangeABC[2 * i + 1]));
    apply3(r->MatrixABC, abc, lmn);
    lmn_stage(r, lmn);
}

// The product is truncated, not rounded: with size 5 a fraction of 0.7 gives 2.8 and so index 2,
// and 1 gives the last index, 4.
int table_index(float fraction, int32_t size) {
    const int i = static_cast<int>((size - 1) * fraction);
    return std::clamp(i, 0, size - 1);
}


// The three bytes of the table entry nearest to the normalised inputs h,
// or none when the table no longer has the shape it was parsed with.
const unsigned char* table_entry(const PSObject& table, const float* h, int inputs) {
    // The table holds one integer size for each input, followed by the array of entries.
    if (!PS_is_arraylike(table) || static_cast<int>(table.length) != inputs + 1) return nullptr;
    const PSObject* t = table.value.array;
    int32_t m[4];
    for (int i = 0; i < inputs; ++i) {
        if (PS_typeof(t[i]) != PS_INTEGER || t[i].value.integer < 2) return nullptr;
        m[i] = t[i].value.integer;
    }
    const PSObject& entries = t[inputs];
    // The length must equal the first size, because the index taken from h[0] is limited by that
    // size and not by the array.
    if (!PS_is_arraylike(entries) || static_cast<int32_t>(entries.length) != m[0]) return nullptr;
    const PSObject* s = &entries.value.array[table_index(h[0], m[0])];
    int64_t offset;
    if (inputs == 3) {
        // With three inputs each string holds m[1] rows of m[2] byte triples. For m[2] = 6 and
        // indices 2 and 3 the offset is 3 * (6 * 2 + 3) = 45.
        offset = 3LL * (m[2] * table_index(h[1], m[1]) + table_index(h[2], m[2]));
    } else {
        // Four inputs add a level of nesting: the first picks an array of m[1] strings, the second
        // a string in it, and the last two a triple in that string.
        if (!PS_is_arraylike(*s) || static_cast<int32_t>(s->length) != m[1]) return nullptr;
        s = &s->value.array[table_index(h[1], m[1])];
        offset = 3LL * (m[3] * table_index(h[2], m[2]) + table_index(h[3], m[3]));
    }
    // The whole triple has to fit, so an offset of 45 needs a string of at least 48 bytes.
    if (PS_typeof(*s) != PS_STRING || offset + 3 > static_cast<int64_t>(s->length)) return nullptr;
    return reinterpret_cast<const unsigned char*>(s->value.string) + offset;
}

// CIEBasedDEF and DEFG: decode, normalise into the HIJ(K) ranges, look the
// nearest table entry up (no interpolation) and scale it into RangeABC.
void table_stage(ColorSpace* r, const float* values, int inputs) {
    static const char* const def_names[3] = {"DecodeDEF-D", "DecodeDEF-E", "DecodeDEF-F"};
    static const char* const defg_names[4] = {"DecodeDEFG-D", "DecodeDEFG-E", "DecodeDEFG-F", "DecodeDEFG-G"};
    const float* range = inputs == 3 ? r->RangeDEF : r->RangeDEFG;
    const float* hij = inputs == 3 ? r->RangeHIJ : r->RangeHIJK;
    const PSObject* decoders = inputs == 3 ? r->DecodeDEF : r->DecodeDEFG;
    float h[4];
    for (int i = 0; i < inputs; ++i) {
        float v = clamp(values[i], range[2 * i], range[2 * i + 1]);
        v = decode(decoders[i], inputs == 3 ? def_names[i] : defg_names[i], v);
        // A decode procedure can return any number, so its result is clamped again before it
        // becomes a fraction of the range.
        v = clamp(v, hij[2 * i], hij[2 * i + 1]);
        h[i] = normalise(v, hij[2 * i], hij[2 * i + 1]);
    }
    // The table was checked when the space was set, but a program may have
    // replaced its strings since: look again before reading.
    float abc[3] = {0, 0, 0};
    // Byte 0 gives the lower limit and 255 the upper: in a range of -1 to 1, byte 51 gives -1 +
    // 0.2 * 2 = -0.6. Without an entry abc stays 0 and abc_stage clamps that into RangeABC.
    if (const unsigned char* entry = table_entry(r->Table, h, inputs))
        for (int i = 0; i < 3; ++i)
            abc[i] = r->RangeABC[2 * i] + entry[i] / 255.0f * (r->RangeABC[2 * i + 1] - r->RangeABC[2 * i]);
    abc_stage(r, abc);
}

// Writes the components of the space one level down. When the lookup gives nothing, out keeps what
// the caller put there, which is zeros from PS_setcolor.
void indexed_entry(ColorSpace* r, int level, int index, float* out) {
    const int n = r->components[level + 1];
    const PSObject& lookup = r->lookup;
    if (PS_typeof(lookup) == PS_STRING) {
        const int entries = n > 0 ? static_cast<int>(lookup.length) / n : 0;
        // The index stops at the last whole entry: 10 bytes with n = 3 make 3 entries, so index 5
        // reads bytes 6 to 8. An empty string makes at -1 and the loop does not run.
        const int at = std::min(index, entries - 1);
        for (int i = 0; i < n && at >= 0; ++i)
            out[i] = static_cast<unsigned char>(lookup.value.string[at * n + i]) / 255.0f;
        return;
    }
    if (PS_isexec(lookup) && has_array_elements(lookup)) {
        const float in = static_cast<float>(index);
        Run_ColorProc(lookup, "Index Lookup", 1, &in, n, out);
        return;
    }
    PS_Message("ERROR: invalid Indexed ColorSpace in operator ", "setcolor");
}

}  // namespace

// Passes the inputs and takes the results over the operand stack, and puts the stack count back on
// each way out. The outputs are zeroed first, so callers that ignore the returned error go on with
// zeros; in and out must therefore not overlap.
int32_t Run_ColorProc(const PSObject& proc, const char* name, int inputs, const float* in, int outputs, float* out) {
    for (int i = 0; i < outputs; ++i) out[i] = 0;
    const int height = PS_ocount;
    for (int i = 0; i < inputs; ++i) {
        if (PS_push_real(in[i]) != 0) {
            PS_ocount = height;
            return PSE_stackoverflow;
        }
    }
    const int32_t error = PS_execobject(proc, nullptr);
    if (error != 0) {
        // The error is handled here, before the count is put back, so a caller need not raise it a
        // second time.
        PS_handleerror(error);
        PS_ocount = height;
        return error;
    }
    // Counted against the height before the inputs were pushed, so the procedure must consume its
    // inputs and leave exactly the outputs.
    if (PS_ocount - height != outputs) {
        PS_Message("ERROR: invalid number of components in ", name);
        PS_ocount = height;
        return PSE_rangecheck;
    }
    // Results are read from the bottom up, the first one at height. One of a wrong type leaves its
    // own component 0 and the others still count.
    for (int i = 0; i < outputs; ++i) {
        const PSObject& o = PS_ostack[height + i];
        if (PS_typeof(o) == PS_INTEGER)
            out[i] = static_cast<float>(o.value.integer);
        else if (PS_typeof(o) == PS_REAL)
            out[i] = o.value.real;
        else
            PS_Message("ERROR: Invalid type of result in ", name);
    }
    PS_ocount = height;
    return 0;
}

// Works down the nested spaces by recursion: each level turns its values into those of the level
// below, until a device or CIE family sets the colour. A failed tint transform or lookup does not
// stop the descent.
int32_t PS_setcolor(ColorSpace* r, int level, const PSObject& pattern, const float* values) {
    if (level >= COLOR_SPACE_LEVELS) return PSE_limitcheck;
    const int32_t family = r->family[level];
    // On the last level there is no space below; n is then 0, so that components is not read past
    // its end, and a further descent returns the limitcheck above.
    const int n = level + 1 < COLOR_SPACE_LEVELS ? r->components[level + 1] : 0;
    float next[COLOR_MAX_COMPONENTS] = {};
    // The record keeps only the outermost values, as the program gave them. An Indexed space
    // stores its value below, once it is a whole number in range.
    if (level == 0 && family != CS_INDEXED)
        for (int i = 0; i < r->components[0]; ++i) r->values[i] = values[i];

    switch (family) {
    case CS_PATTERN:
        if (level == 0) {
            if (PS_typeof(pattern) != PS_DICT) return PSE_typecheck;
            r->pattern = pattern;
        }
        // With components the pattern has an underlying colour, whose values pass on unchanged;
        // without them the pattern alone is enough.
        if (r->components[level] > 0) return PS_setcolor(r, level + 1, pattern, values);
        return 0;
    case CS_INDEXED: {
        float v = values[0];
        // Comparing before the cast keeps huge values out of the int conversion. With hival 255,
        // 300 gives 255, 2.9 gives 2, and -1 or a NaN gives 0.
        const int index = v >= r->hival ? r->hival : (v > 0 ? static_cast<int>(v) : 0);
        if (level == 0) r->values[0] = static_cast<float>(index);
        indexed_entry(r, level, index, next);
        return PS_setcolor(r, level + 1, pattern, next);
    }
    case CS_SEPARATION: {
        const float tint = Color_Clamp01(values[0]);
        Run_ColorProc(r->tint[level], "Separation Transform", 1, &tint, n, next);
        return PS_setcolor(r, level + 1, pattern, next);
    }
    case CS_DEVICEN: {
        const int inputs = r->components[level];
        float in[COLOR_MAX_COMPONENTS];
        for (int i = 0; i < inputs; ++i) in[i] = Color_Clamp01(values[i]);
        Run_ColorProc(r->tint[level], "DeviceN Transform", inputs, in, n, next);
        return PS_setcolor(r, level + 1, pattern, next);
    }
    case CS_DEVICEGRAY:
        PS_setgray(values[0]);
        return 0;
    case CS_DEVICERGB:
        PS_setrgbcolor(values[0], values[1], values[2]);
        return 0;
    case CS_DEVICECMYK:
        PS_setcmykcolor(values[0], values[1], values[2], values[3]);
        return 0;
    case CS_CIEBASEDA: {
        // The single decoded value scales the three numbers of MatrixA, so this family skips the
        // ABC stage.
        const float a = decode(r->DecodeA, "CIEBasedA-DecodeA", clamp(values[0], r->RangeA[0], r->RangeA[1]));
        const float lmn[3] = {a * r->MatrixA[0], a * r->MatrixA[1], a * r->MatrixA[2]};
        lmn_stage(r, lmn);
        return 0;
    }
    case CS_CIEBASEDABC:
        abc_stage(r, values);
        return 0;
    case CS_CIEBASEDDEF:
        table_stage(r, values, 3);
        return 0;
    case CS_CIEBASEDDEFG:
        table_stage(r, values, 4);
        return 0;
    default:
        return PSE_unregistered;
    }
}

// values needs room for components[0] numbers; that count is returned.
int ColorSpace_InitialColor(const ColorSpace* r, float* values) {
    const int n = r->components[0];
    for (int i = 0; i < n; ++i) values[i] = 0;
    switch (r->family[0]) {
    case CS_DEVICECMYK:
        // No ink but full black, since zeros in all four would be white.
        values[3] = 1;
        break;
    case CS_SEPARATION:
    case CS_DEVICEN:
        for (int i = 0; i < n; ++i) values[i] = 1;
        break;
    case CS_CIEBASEDA:
        // Zero moves to the nearest limit when the range excludes it: a range of 0.5 to 1 starts
        // at 0.5.
        values[0] = clamp(0, r->RangeA[0], r->RangeA[1]);
        break;
    case CS_CIEBASEDABC:
        for (int i = 0; i < 3; ++i) values[i] = clamp(0, r->RangeABC[2 * i], r->RangeABC[2 * i + 1]);
        break;
    case CS_CIEBASEDDEF:
        for (int i = 0; i < 3; ++i) values[i] = clamp(0, r->RangeDEF[2 * i], r->RangeDEF[2 * i + 1]);
        break;
    case CS_CIEBASEDDEFG:
        for (int i = 0; i < 4; ++i) values[i] = clamp(0, r->RangeDEFG[2 * i], r->RangeDEFG[2 * i + 1]);
        break;
    default:
        break;
    }
    return n;
}
