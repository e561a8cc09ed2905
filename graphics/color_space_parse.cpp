// Parsing colour-space operands into the ColorSpace record.
#include <cstring>

#include "graphics/color_space.h"
#include "graphics/ops_support.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

// Checks a colour-space operand and fills a ColorSpace record from it, level by level.
// Parse_ColorSpace settles names and one-element device arrays itself and hands the other arrays
// to a parser for their family. Indexed, Separation, DeviceN and Pattern call back into it for the
// space beneath, one level deeper. ColorSpace_Start has to run first, since names are recognised
// by the ids it puts in the table. An error can leave the record partly overwritten, so its
// contents count only after a return of 0.
struct FamilyName {
    const char* text;
    ColorFamily family;
    int32_t id;
    PSObject as_array;  // device families and Pattern: the stored one-element array
};

// The ids stay 0 and the arrays empty until ColorSpace_Start fills them in.
FamilyName families[] = {
    {"Pattern", CS_PATTERN, 0, {}},          {"Indexed", CS_INDEXED, 0, {}},
    {"Separation", CS_SEPARATION, 0, {}},    {"DeviceN", CS_DEVICEN, 0, {}},
    {"DeviceGray", CS_DEVICEGRAY, 0, {}},    {"DeviceRGB", CS_DEVICERGB, 0, {}},
    {"DeviceCMYK", CS_DEVICECMYK, 0, {}},    {"CIEBasedA", CS_CIEBASEDA, 0, {}},
    {"CIEBasedABC", CS_CIEBASEDABC, 0, {}},  {"CIEBasedDEF", CS_CIEBASEDDEF, 0, {}},
    {"CIEBasedDEFG", CS_CIEBASEDDEFG, 0, {}},
};

// Matches by interned id, not by text. Null covers a non-name as well as an unknown name, so a
// caller that wants different errors tests the type itself.
const FamilyName* family_of(const PSObject& name) {
    if (PS_typeof(name) != PS_NAME) return nullptr;
    for (const FamilyName& f : families)
        if (f.id == static_cast<int32_t>(name.value.word)) return &f;
    return nullptr;
}

// The families that can stand without parameters. The range test relies on the three device codes
// being consecutive in ColorFamily.
bool is_simple(ColorFamily f) { return f == CS_PATTERN || (f >= CS_DEVICEGRAY && f <= CS_DEVICECMYK); }

// Called only for families that pass is_simple, so the default case stands for DeviceGray.
int simple_components(ColorFamily f) {
    switch (f) {
    case CS_DEVICERGB: return 3;
    case CS_DEVICECMYK: return 4;
    case CS_PATTERN: return 0;
    default: return 1;
    }
}

bool is_procedure(const PSObject& o) { return PS_is_arraylike(o) && PS_isexec(o); }

PSObject* space_entry(PSDict* dict, const char* key) { return PS_lookup(dict, PS_intern(key, 0)); }

// An optional array of exactly n numbers; required ones give "undefined"
// when absent.
int32_t read_numbers(PSDict* dict, const char* key, float* out, int n, bool required = false) {
    const PSObject* o = space_entry(dict, key);
    // An absent optional entry leaves out untouched, which keeps the default that set_cie_defaults
    // stored there.
    if (!o) return required ? PSE_undefined : 0;
    if (!PS_is_arraylike(*o)) return PSE_typecheck;
    if (static_cast<int>(o->length) != n) return PSE_rangecheck;
    for (int i = 0; i < n; ++i) {
        if (!Op_IsNumber(o->value.array[i])) return PSE_typecheck;
        // Numbers are stored while the check goes on: a bad third element leaves the first two
        // already overwritten.
        out[i] = Op_Number(o->value.array[i]);
    }
    return 0;
}

// An optional array of exactly n procedures (n = 0: a single procedure).
int32_t read_procedures(PSDict* dict, const char* key, PSObject* out, int n) {
    const PSObject* o = space_entry(dict, key);
    if (!o) return 0;
    if (n == 0) {
        // Here the entry itself is the procedure, as for DecodeA, so its length is free and no
        // count is tested.
        if (!is_procedure(*o)) return PSE_typecheck;
        *out = *o;
        return 0;
    }
    if (!PS_is_arraylike(*o)) return PSE_typecheck;
    if (static_cast<int>(o->length) != n) return PSE_rangecheck;
    for (int i = 0; i < n; ++i) {
        if (!is_procedure(o->value.array[i])) return PSE_typecheck;
        out[i] = o->value.array[i];
    }
    return 0;
}

// Each pair is a minimum and a maximum; two pairs give 0 1 0 1.
void set_unit_ranges(float* r, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        r[2 * i] = 0;
        r[2 * i + 1] = 1;
    }
}

void set_identity3(float* m) {
    // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
    for (int i = 0; i < 9; ++i) m[i] = i % 4 == 0 ? 1.0f : 0.0f;
}

// Has to run before the dictionary is read, because entries that are present simply overwrite
// these values. It also removes what an earlier parse left in the record. WhitePoint gets no
// default, being required.
void set_cie_defaults(ColorSpace* r) {
    // An empty procedure leaves its operand on the stack unchanged, so it serves as the identity
    // decoding.
    const PSObject none = PS_make(PS_ARRAY | PS_EXEC, 0);
    set_unit_ranges(r->RangeLMN, 3);
    set_identity3(r->MatrixLMN);
    set_unit_ranges(r->RangeA, 1);
    r->MatrixA[0] = r->MatrixA[1] = r->MatrixA[2] = 1;
    set_unit_ranges(r->RangeABC, 3);
    set_identity3(r->MatrixABC);
    set_unit_ranges(r->RangeDEF, 3);
    set_unit_ranges(r->RangeHIJ, 3);
    set_unit_ranges(r->RangeDEFG, 4);
    set_unit_ranges(r->RangeHIJK, 4);
    for (int i = 0; i < 3; ++i) r->BlackPoint[i] = 0;
    for (PSObject& p : r->DecodeLMN) p = none;
    for (PSObject& p : r->DecodeABC) p = none;
    for (PSObject& p : r->DecodeDEF) p = none;
    for (PSObject& p : r->DecodeDEFG) p = none;
    r->DecodeA = none;
    r->Table = PS_make_null();
}

// Table [m1 .. mk entries]: k sizes of at least 2, then m1 entries that are
// strings of 3 * m2 * m3 bytes (DEF) or arrays of m2 such strings of
// 3 * m3 * m4 bytes (DEFG).
int32_t read_table(PSDict* dict, ColorSpace* r, int inputs) {
    const PSObject* t = space_entry(dict, "Table");
    if (!t) return PSE_undefined;
    if (!PS_is_arraylike(*t)) return PSE_typecheck;
    if (static_cast<int>(t->length) != inputs + 1) return PSE_rangecheck;
    int32_t m[4];
    for (int i = 0; i < inputs; ++i) {
        const PSObject& size = t->value.array[i];
        if (PS_typeof(size) != PS_INTEGER) return PSE_typecheck;
        if (size.value.integer < 2) return PSE_rangecheck;
        m[i] = size.value.integer;
    }
    const PSObject& entries = t->value.array[inputs];
    if (!PS_is_arraylike(entries)) return PSE_typecheck;
    if (static_cast<int32_t>(entries.length) != m[0]) return PSE_rangecheck;
    for (int32_t i = 0; i < m[0]; ++i) {
        const PSObject& e = entries.value.array[i];
        if (inputs == 3) {
            if (PS_typeof(e) != PS_STRING) return PSE_typecheck;
            if (static_cast<int64_t>(e.length) != 3LL * m[1] * m[2]) return PSE_rangecheck;
            continue;
        }
        if (!PS_is_arraylike(e)) return PSE_typecheck;
        if (static_cast<int32_t>(e.length) != m[1]) return PSE_rangecheck;
        for (int32_t j = 0; j < m[1]; ++j) {
            const PSObject& s = e.value.array[j];
            if (PS_typeof(s) != PS_STRING) return PSE_typecheck;
            if (static_cast<int64_t>(s.length) != 3LL * m[2] * m[3]) return PSE_rangecheck;
        }
    }
    // Stored only after the sizes and each string have been checked; until then Table keeps its
    // null default.
    r->Table = *t;
    return 0;
}

// Reads the LMN entries that the CIE families share, then those of A or ABC, then the table and
// ranges of DEF or DEFG. The first error stops the reading, since later steps run only while e is
// 0.
int32_t parse_cie(const PSObject& space, ColorFamily family, ColorSpace* r, int level) {
    if (space.length != 2) return PSE_rangecheck;
    const PSObject& d = space.value.array[1];
    if (PS_typeof(d) != PS_DICT) return PSE_typecheck;
    PSDict* dict = d.value.dict;
    set_cie_defaults(r);
    int32_t e = read_numbers(dict, "WhitePoint", r->WhitePoint, 3, true);
    if (!e) e = read_numbers(dict, "BlackPoint", r->BlackPoint, 3);
    if (!e) e = read_numbers(dict, "RangeLMN", r->RangeLMN, 6);
    if (!e) e = read_numbers(dict, "MatrixLMN", r->MatrixLMN, 9);
    if (!e) e = read_procedures(dict, "DecodeLMN", r->DecodeLMN, 3);
    if (e) return e;
    int components = 3;
    if (family == CS_CIEBASEDA) {
        components = 1;
        if (!e) e = read_numbers(dict, "RangeA", r->RangeA, 2);
        if (!e) e = read_procedures(dict, "DecodeA", &r->DecodeA, 0);
        if (!e) e = read_numbers(dict, "MatrixA", r->MatrixA, 3);
    } else {
        // DEF and DEFG come through here too: their tables lead into the ABC stage, so they take
        // these entries besides their own.
        if (!e) e = read_numbers(dict, "RangeABC", r->RangeABC, 6);
        if (!e) e = read_procedures(dict, "DecodeABC", r->DecodeABC, 3);
        if (!e) e = read_numbers(dict, "MatrixABC", r->MatrixABC, 9);
    }
    if (!e && family == CS_CIEBASEDDEF) {
        e = read_table(dict, r, 3);
        if (!e) e = read_numbers(dict, "RangeDEF", r->RangeDEF, 6);
        if (!e) e = read_procedures(dict, "DecodeDEF", r->DecodeDEF, 3);
        if (!e) e = read_numbers(dict, "RangeHIJ", r->RangeHIJ, 6);
    }
    if (!e && family == CS_CIEBASEDDEFG) {
        // DEFG is set with four values, while ABC and DEF keep the 3 from above.
        components = 4;
        e = read_table(dict, r, 4);
        if (!e) e = read_numbers(dict, "RangeDEFG", r->RangeDEFG, 8);
        if (!e) e = read_procedures(dict, "DecodeDEFG", r->DecodeDEFG, 4);
        if (!e) e = read_numbers(dict, "RangeHIJK", r->RangeHIJK, 8);
    }
    if (e) return e;
    // Written last, so a dictionary that fails a check never marks this level as a CIE space.
    r->family[level] = family;
    r->components[level] = static_cast<uint8_t>(components);
    return 0;
}

// Indexed sits at level 0 or under Pattern; Separation and DeviceN also
// under Indexed or Separation.
bool placement_allowed(const ColorSpace* r, int level, ColorFamily family) {
    if (level == 0) return true;
    // The parent must have stored its family before parsing this space; otherwise the test would
    // read a leftover from an earlier parse.
    const int32_t parent = r->family[level - 1];
    // Indexed therefore reaches level 1 at most and cannot occur twice in a chain, so one hival
    // and one lookup are enough.
    if (family == CS_INDEXED) return parent == CS_PATTERN;
    // DeviceN is missing from the accepted parents, so its alternative cannot be Separation,
    // DeviceN or Indexed.
    return parent == CS_PATTERN || parent == CS_INDEXED || parent == CS_SEPARATION;
}

int32_t parse_indexed(const PSObject& space, ColorSpace* r, int level) {
    if (space.length != 4) return PSE_rangecheck;
    if (!placement_allowed(r, level, CS_INDEXED)) return PSE_undefined;
    const PSObject* a = space.value.array;
    if (PS_typeof(a[2]) != PS_INTEGER) return PSE_typecheck;
    if (a[2].value.integer < 0) return PSE_rangecheck;
    r->family[level] = CS_INDEXED;
    // The base goes first because the length check on the lookup string needs its component count.
    if (int32_t e = Parse_ColorSpace(a[1], r, level + 1)) return e;
    const int32_t hival = a[2].value.integer;
    const int n = r->components[level + 1];
    if (PS_typeof(a[3]) == PS_STRING) {
        // The string holds n bytes for each index from 0 to hival: over DeviceRGB with hival 255
        // that is 3 * 256 = 768. A longer string is accepted.
        if (static_cast<int64_t>(a[3].length) < static_cast<int64_t>(n) * (hival + 1)) {
            PS_Message("Parse_ColorSpace ERROR: ", "Too short lookup string in colorspace");
            return PSE_rangecheck;
        }
    } else if (!is_procedure(a[3])) {
        return PSE_typecheck;
    }
    r->hival = hival;
    r->lookup = a[3];
    // One component, the index itself, however many the base has.
    r->components[level] = 1;
    return 0;
}

int32_t parse_separation(const PSObject& space, ColorFamily family, ColorSpace* r, int level) {
    if (space.length != 4) return PSE_rangecheck;
    if (!placement_allowed(r, level, family)) return PSE_undefined;
    const PSObject* a = space.value.array;
    PSObject colorant = a[1];
    int components = 1;
    if (family == CS_SEPARATION) {
        // A Separation colorant given as a string is turned into a name, so the record holds a
        // name either way.
        if (PS_typeof(colorant) == PS_STRING)
            colorant = PS_make_name(PS_intern_bytes(colorant.value.string, colorant.length, 1), false);
        else if (PS_typeof(colorant) != PS_NAME)
            return PSE_typecheck;
    } else {
        if (!PS_is_arraylike(colorant)) return PSE_typecheck;
        // Keeps the count within the record's values array, and within the uint8_t it is stored in
        // below.
        if (colorant.length > COLOR_MAX_COMPONENTS) return PSE_limitcheck;
        components = static_cast<int>(colorant.length);
    }
    if (!PS_is_arraylike(a[3])) return PSE_typecheck;
    // Stored ahead of the recursive call because placement_allowed looks at it when the
    // alternative is itself a special space.
    r->family[level] = family;
    if (int32_t e = Parse_ColorSpace(a[2], r, level + 1)) return e;
    r->colorant[level] = colorant;
    r->tint[level] = a[3];
    r->components[level] = static_cast<uint8_t>(components);
    return 0;
}

int32_t parse_pattern(const PSObject& space, ColorSpace* r, int level) {
    // Pattern is accepted only as the outermost space.
    if (level != 0) return PSE_undefined;
    r->family[level] = CS_PATTERN;
    r->components[level] = 0;
    if (space.length < 2) return 0;
    if (int32_t e = Parse_ColorSpace(space.value.array[1], r, level + 1)) return e;
    // A pattern over another space takes that space's components: [/Pattern /DeviceCMYK] gets 4, a
    // plain Pattern 0.
    r->components[level] = r->components[level + 1];
    return 0;
}

}  // namespace

// A repeated call returns at once. The started flag is set only when the whole table is filled, so
// a later call after a failed allocation goes through the table again.
int ColorSpace_Start() {
    static bool started = false;
    if (started) return 0;
    const int mode = PS_AllocMode;
    // The names and arrays are made under mode 1, and the caller's mode is put back on both ways
    // out.
    PS_AllocMode = 1;
    for (FamilyName& f : families) {
        f.id = PS_intern(f.text, 0);
        if (!is_simple(f.family)) continue;
        f.as_array = PS_newarray(1);
        if (!f.as_array.value.array) {
            PS_AllocMode = mode;
            return 1;
        }
        f.as_array.value.array[0] = PS_make_name(f.id, false);
    }
    PS_AllocMode = mode;
    started = true;
    return 0;
}

void ColorSpace_InitGray(ColorSpace* r) {
    // Zeroing supplies the gray value 0 and clears the deeper levels. The space array comes from
    // the table, so ColorSpace_Start must have succeeded before.
    std::memset(r, 0, sizeof *r);
    for (const FamilyName& f : families)
        if (f.family == CS_DEVICEGRAY) r->space = f.as_array;
    r->family[0] = CS_DEVICEGRAY;
    r->components[0] = 1;
    r->pattern = PS_make_null();
}

int32_t Parse_ColorSpace(const PSObject& space, ColorSpace* r, int level) {
    // The record has four levels; a deeper chain (Separation under
    // Separation can be written without end) is refused.
    if (level >= COLOR_SPACE_LEVELS) return PSE_limitcheck;
    if (PS_typeof(space) == PS_NAME) {
        const FamilyName* f = family_of(space);
        // A family that needs parameters, such as Indexed, cannot be given by its bare name and
        // fails like an unknown one.
        if (!f || !is_simple(f->family)) return PSE_undefined;
        if (f->family == CS_PATTERN && level != 0) return PSE_undefined;
        r->family[level] = f->family;
        r->components[level] = static_cast<uint8_t>(simple_components(f->family));
        // Only the outermost space is kept, and as an array, so code reading r->space need not
        // handle a bare name.
        if (level == 0) r->space = f->as_array;
        return 0;
    }
    if (!PS_is_arraylike(space)) {
        PS_Message("Parse_ColorSpace ERROR: ", "unsupported type of color space");
        return PSE_typecheck;
    }
    if (space.length == 0) return PSE_rangecheck;
    const FamilyName* f = family_of(space.value.array[0]);
    // The null from family_of does not say why it failed; this test gives typecheck for a non-name
    // and leaves undefined for an unknown name.
    if (PS_typeof(space.value.array[0]) != PS_NAME) return PSE_typecheck;
    if (!f) return PSE_undefined;
    if (level == 0) r->space = space;
    // [/DeviceRGB] means the same as the bare name. [/Indexed] is not simple and goes on to its
    // parser, whose length test answers rangecheck.
    if (space.length == 1 && is_simple(f->family)) {
        if (f->family == CS_PATTERN && level != 0) return PSE_undefined;
        r->family[level] = f->family;
        r->components[level] = static_cast<uint8_t>(simple_components(f->family));
        return 0;
    }
    switch (f->family) {
    case CS_CIEBASEDA:
    case CS_CIEBASEDABC:
    case CS_CIEBASEDDEF:
    case CS_CIEBASEDDEFG:
        return parse_cie(space, f->family, r, level);
    case CS_INDEXED:
        return parse_indexed(space, r, level);
    case CS_SEPARATION:
    case CS_DEVICEN:
        return parse_separation(space, f->family, r, level);
    case CS_PATTERN:
        return parse_pattern(space, r, level);
    default:
        return PSE_rangecheck;  // [/DeviceRGB extra]: a device family takes no parameters
    }
}
