// Colour operators.
#include <initializer_list>

#include "graphics/ops_support.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/safe_mode.h"
#include "ps/vm.h"

namespace {

// Returns the current graphics state's own record by reference, so a write through it takes effect
// at once. Code that may still fail should work on a copy, as setcolorspace does.
ColorSpace& record() { return PS_GState.color_space; }

// The current space becomes one of the device families (or Pattern), as
// the setgray family of operators do.
void use_family(const char* name) {
    ColorSpace& r = record();
    Parse_ColorSpace(PS_make_name(PS_intern(name, 0), false), &r, 0);
    // Cleared with every change of space, so that currentcolor in a later Pattern space cannot
    // push a dictionary left from before.
    r.pattern = PS_make_null();
}

// Serves the gray, RGB and CMYK setters with n of 1, 3 or 4; v has room for no more than four. The
// operands are checked before the space changes, so a bad number leaves the old colour in force.
int32_t set_device_color(GraphCall& call, const char* space, int n, const char* const* names) {
    if (int32_t e = Op_NeedNumbers(n)) return call.fail(e);
    float v[4];
    Op_PopNumbers(n, names, v);
    use_family(space);
    // The colour is kept in two places: currentcolor reads these record values, while the gray and
    // RGB readers work from g.rgb. Hence the device setter is called as well.
    for (int i = 0; i < n; ++i) record().values[i] = v[i];
    switch (n) {
    case 1: PS_setgray(v[0]); break;
    case 3: PS_setrgbcolor(v[0], v[1], v[2]); break;
    default: PS_setcmykcolor(v[0], v[1], v[2], v[3]); break;
    }
    return 0;
}

// The slot is written and the operand popped only after both checks pass. Failures have already
// gone through call.fail, so a caller returns the code as it is.
int32_t set_procedure(GraphCall& call, PSObject* slot) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (!Op_IsProcedure(PS_top())) return call.fail(PSE_typecheck);
    *slot = PS_top();
    --PS_ocount;
    return 0;
}

int32_t set_dictionary(GraphCall& call, PSObject* slot) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (PS_typeof(PS_top()) != PS_DICT) return call.fail(PSE_typecheck);
    *slot = PS_top();
    --PS_ocount;
    return 0;
}

// Before any dictionary was set an empty one stands in, so that
// "currenthalftone sethalftone" works.
int32_t push_dictionary(GraphCall& call, const PSObject& slot) {
    if (PS_typeof(slot) == PS_DICT) return PS_push(slot), 0;
    PSDict* empty = PS_newdict(0);
    if (!empty) return call.fail(PSE_VMerror);
    PS_push(PS_dictobject(empty));
    return 0;
}

// The halftone a device starts with, as document content sees it: drawing
// programs' EPS files read it ("currenthalftone /HalftoneType get",
// Illustrator) to choose their screen. gs's default, a round dot at 60
// lines an inch; none when memory runs out.
PSDict* default_halftone() {
    PSObject spot = PS_newarray(10);
    PSDict* halftone = PS_newdict(4);
    if (!spot.value.array || !halftone) return nullptr;
    // Puts the operator object itself into the procedure, much as bind does, so a program that
    // redefines mul or cos does not change the spot function. A name missing from systemdict stays
    // an executable name, looked up when the procedure runs.
    auto op = [](const char* name) {
        const PSObject* found = PS_lookup(PS_systemdict, PS_intern(name, 0));
        return found ? *found : PS_make_name(PS_intern(name, 0), true);
    };
    // x y -> (cos 180x + cos 180y) / 2
    const PSObject body[10] = {PS_make_int(180), op("mul"), op("cos"), op("exch"), PS_make_int(180),
                               op("mul"),        op("cos"), op("add"), PS_make_int(2),   op("div")};
    // With x and y both 0, each cosine is 1 and the body yields (1 + 1) / 2 = 1; with both 1, each
    // is cos 180 = -1 and it yields -1. The exch brings x up once y has been turned into its
    // cosine.
    for (int i = 0; i < 10; ++i) spot.value.array[i] = body[i];
    // Without the executable attribute the array would be plain data, and executing it would push
    // it instead of running it.
    spot.type |= PS_EXEC;
    // The chain stops at the first entry that cannot be stored, and the caller then reports
    // VMerror instead of handing out a partly filled dictionary. The four keys match the size
    // asked for above.
    const bool stored = PS_def(halftone, PS_intern("HalftoneType", 0), PS_make_int(1)) &&
                        PS_def(halftone, PS_intern("Frequency", 0), PS_make_real(60)) &&
                        PS_def(halftone, PS_intern("Angle", 0), PS_make_real(0)) &&
                        PS_def(halftone, PS_intern("SpotFunction", 0), spot);
    return stored ? halftone : nullptr;
}

// currenthalftone: the halftone set, else for content the device's own
// and for the program's code an empty dictionary.
int32_t push_halftone(GraphCall& call, const PSObject& slot) {
    // A dictionary that was set wins in either mode. The default is built afresh for each call and
    // not kept in the slot, so changes to one copy do not reach the next.
    if (PS_typeof(slot) == PS_DICT || !PS_SafeMode()) return push_dictionary(call, slot);
    PSDict* halftone = default_halftone();
    if (!halftone) return call.fail(PSE_VMerror);
    PS_push(PS_dictobject(halftone));
    return 0;
}

int32_t setcolorspace(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSObject space = PS_top();
    if (PS_typeof(space) != PS_NAME && PS_typeof(space) != PS_ARRAY) return call.fail(PSE_typecheck);
    // Parsing works on a copy, so a space refused partway leaves the current one intact and its
    // operand still on the stack.
    ColorSpace parsed = record();
    if (int32_t e = Parse_ColorSpace(space, &parsed, 0)) return call.fail(e);
    --PS_ocount;
    parsed.pattern = PS_make_null();
    record() = parsed;
    // As in PostScript, setting a space sets its initial colour.
    if (parsed.family[0] == CS_PATTERN) return 0;
    float initial[COLOR_MAX_COMPONENTS];
    ColorSpace_InitialColor(&record(), initial);
    PS_setcolor(&record(), 0, PS_make_null(), initial);
    return 0;
}

// Keeps a missing key (undefined) apart from a value of the wrong type (typecheck). setcolor
// relies on this to report a wrongly typed PatternType as rangecheck while passing the other
// errors on.
int32_t integer_entry(const PSObject& dict, const char* key, int32_t* out) {
    const PSObject* v = PS_lookup(dict.value.dict, PS_intern(key, 0));
    if (!v) return PSE_undefined;
    if (PS_typeof(*v) != PS_INTEGER) return PSE_typecheck;
    *out = v->value.integer;
    return 0;
}

int32_t setcolor(GraphCall& call) {
    ColorSpace& r = record();
    float values[COLOR_MAX_COMPONENTS] = {};
    if (r.family[0] != CS_PATTERN) {
        const int n = r.components[0];
        // All n operands are checked before the first is popped, so an error does not leave the
        // stack half consumed.
        if (int32_t e = Op_NeedNumbers(n)) return call.fail(e);
        // The last component is on top, so the array is filled from its end: for 0.1 0.2 0.3,
        // values[2] receives 0.3 first.
        for (int i = n - 1; i >= 0; --i) values[i] = PS_pop_number("setcolor");
        if (int32_t e = PS_setcolor(&r, 0, PS_make_null(), values)) return call.fail(e);
        return 0;
    }
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSObject pattern = PS_top();
    if (PS_typeof(pattern) != PS_DICT) return call.fail(PSE_typecheck);
    // A PatternType 2 dictionary is not asked for a PaintType and takes no colour components, so
    // the count below stays 0 for it.
    int32_t pattern_type = 0, paint_type = 1;
    if (int32_t e = integer_entry(pattern, "PatternType", &pattern_type))
        return call.fail(e == PSE_typecheck ? PSE_rangecheck : e);
    int components = 0;
    if (pattern_type == 1) {
        if (int32_t e = integer_entry(pattern, "PaintType", &paint_type)) return call.fail(e);
        if (paint_type == 2) {
            // PaintType 2 patterns carry no colour of their own and are painted in the underlying
            // space, whose component count is held here even though the family is Pattern. A count
            // of 0 means there is no such space to take a colour from.
            components = r.components[0];
            if (components == 0) return call.fail(PSE_rangecheck);
        }
    } else if (pattern_type != 2) {
        return call.fail(PSE_rangecheck);
    }
    // The components lie beneath the dictionary, hence the skip of one. Over an RGB space the
    // stack holds red, green, blue and then the pattern, and the dictionary is popped only once
    // the three numbers have passed.
    if (int32_t e = Op_NeedNumbers(components, 1)) return call.fail(e);
    --PS_ocount;
    for (int i = components - 1; i >= 0; --i) values[i] = PS_pop_number("setcolor");
    if (int32_t e = PS_setcolor(&r, 0, pattern, values)) return call.fail(e);
    return 0;
}

// Pushes in the order setcolor takes its operands: components first, then the pattern on top, or
// null when none has been set.
int32_t currentcolor() {
    const ColorSpace& r = record();
    for (int i = 0; i < r.components[0]; ++i) PS_push_real(r.values[i]);
    if (r.family[0] == CS_PATTERN) PS_push(PS_typeof(r.pattern) == PS_DICT ? r.pattern : PS_make_null());
    return 0;
}

}  // namespace

// An id without a case yields OPG_NOT_HERE, which is not reported through call.fail: it tells the
// caller that the operator does not belong to this group.
int32_t OPG_color_group(int id, GraphCall& call) {
    static const char* const gray_names[1] = {"setgray(gray)"};
    static const char* const rgb_names[3] = {"setcolor(red)", "setcolor(green)", "setcolor(blue)"};
    static const char* const cmyk_names[4] = {"setcolor(cyan)", "setcolor(magenta)", "setcolor(yellow)",
                                              "setcolor(black)"};
    static const char* const hsb_names[3] = {"sethsbcolor(Hue)", "sethsbcolor(Saturation)",
                                             "sethsbcolor(Brightness)"};
    GState& g = PS_GState;
    switch (id) {
    case 18:
        return set_device_color(call, "DeviceGray", 1, gray_names);
    case 19:
        // The weights add up to 1, so equal components of 0.5 read back as gray 0.5, while pure
        // red gives 0.3.
        return PS_push_real(0.3f * g.rgb[0] + 0.59f * g.rgb[1] + 0.11f * g.rgb[2]), 0;
    case 20: {  // sethsbcolor
        if (int32_t e = Op_NeedNumbers(3)) return call.fail(e);
        float v[3];
        Op_PopNumbers(3, hsb_names, v);
        use_family("DeviceRGB");
        PS_sethsbcolor(v[0], v[1], v[2]);
        // HSB has no space of its own, so the record holds the RGB equivalent. It can be copied
        // only after PS_sethsbcolor has converted the operands: 0 1 1 becomes 1 0 0.
        for (int i = 0; i < 3; ++i) record().values[i] = g.rgb[i];
        return 0;
    }
    case 21: {
        float h, s, b;
        PS_currenthsbcolor(&h, &s, &b);
        PS_push_real(h);
        PS_push_real(s);
        PS_push_real(b);
        return 0;
    }
    case 22:
        return set_device_color(call, "DeviceRGB", 3, rgb_names);
    case 23:
        for (float v : g.rgb) PS_push_real(v);
        return 0;
    case 24:
        return set_device_color(call, "DeviceCMYK", 4, cmyk_names);
    case 25: {
        float c, m, y, k;
        PS_currentcmykcolor(&c, &m, &y, &k);
        for (float v : {c, m, y, k}) PS_push_real(v);
        return 0;
    }
    case 26:
        return set_procedure(call, &g.black_generation);
    case 27:
        return PS_push(g.black_generation), 0;
    case 28:
        return set_procedure(call, &g.undercolor_removal);
    case 29:
        return PS_push(g.undercolor_removal), 0;
    case 33: {  // settransfer
        PSObject proc;
        // The operand goes to a local first, so a failed check leaves all the transfer slots
        // unchanged.
        if (int32_t e = set_procedure(call, &proc)) return e;
        for (PSObject& slot : g.transfer) slot = proc;
        return 0;
    }
    case 34:
        // Slot 3 is the gray one, as setcolortransfer fills them.
        return PS_push(g.transfer[3]), 0;
    case 35:  // setcolortransfer red green blue gray
        if (int32_t e = Op_Need(4)) return call.fail(e);
        for (int i = 0; i < 4; ++i)
            if (!Op_IsProcedure(PS_top(i))) return call.fail(PSE_typecheck);
        // Red lies deepest, at depth 3, and goes to slot 0; gray is on top and goes to slot 3. No
        // slot is written until all four operands are known to be procedures.
        for (int i = 0; i < 4; ++i) g.transfer[i] = PS_top(3 - i);
        PS_ocount -= 4;
        return 0;
    case 36:
        for (const PSObject& slot : g.transfer) PS_push(slot);
        return 0;
    case 37:
        return set_dictionary(call, &g.color_rendering);
    case 38:
        return push_dictionary(call, g.color_rendering);
    case 39:
        return set_dictionary(call, &g.halftone);
    case 40:
        return push_halftone(call, g.halftone);
    case 120:
        return setcolorspace(call);
    case 121:
        // A space recorded as a bare name has no array to return, which gives undefinedresult.
        if (PS_typeof(record().space) != PS_ARRAY && PS_typeof(record().space) != PS_PACKEDARRAY)
            return call.fail(PSE_undefinedresult);
        return PS_push(record().space), 0;
    case 122:
        return setcolor(call);
    case 123:
        return currentcolor();
    case 145:  // setsmoothness: a real, not an integer
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (PS_typeof(PS_top()) != PS_REAL) return call.fail(PSE_typecheck);
        g.smoothness = Color_Clamp01(PS_top().value.real);
        --PS_ocount;
        return 0;
    case 146:
        return PS_push_real(g.smoothness), 0;
    default:
        return OPG_NOT_HERE;
    }
}
