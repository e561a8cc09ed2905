// Graphics-state operators: gsave and friends, line parameters, gstate
// objects, bounding-box trackers, page size and device flags.
#include <string_view>

#include "graphics/bbox_tracker.h"
#include "graphics/device_pixels.h"
#include "graphics/document_settings.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/flatten.h"
#include "graphics/page_device.h"
#include "graphics/ops_support.h"
#include "ps/dict.h"
#include "ps/vm.h"

namespace {

// Null until PageSize_SetListener is called. There is one slot, so a new listener replaces the
// previous one and null turns the notice off.
PageSizeListener page_size_listener = nullptr;

// Line caps and line joins share this setter because both are codes from 0 to 2. The field changes
// only after the type and range checks, and v refers to the stack slot, so it is read before the
// pop.
int32_t set_line_code(GraphCall& call, uint8_t* field) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    const PSObject& v = PS_top();
    if (PS_typeof(v) != PS_INTEGER) return call.fail(PSE_typecheck);
    if (v.value.integer < 0 || v.value.integer > 2) return call.fail(PSE_rangecheck);
    *field = static_cast<uint8_t>(v.value.integer);
    --PS_ocount;
    return 0;
}

// An integer is not accepted in place of a boolean. The field ends up as exactly 0 or 1.
int32_t set_bool(GraphCall& call, uint8_t* field) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (PS_typeof(PS_top()) != PS_BOOLEAN) return call.fail(PSE_typecheck);
    *field = PS_top().value.word ? 1 : 0;
    --PS_ocount;
    return 0;
}

// setdash array offset
int32_t setdash(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    const PSObject& array = PS_top(1);
    if (PS_typeof(array) != PS_ARRAY || !Op_IsNumber(PS_top())) return call.fail(PSE_typecheck);
    // Must come before the loop, since the local buffer holds DASH_MAX elements and the loop
    // trusts the array's length.
    if (array.length > DASH_MAX) return call.fail(PSE_limitcheck);
    // Elements are gathered here first, so a bad one partway through leaves the current dash
    // pattern whole.
    float dash[DASH_MAX];
    double sum = 0;
    for (uint32_t i = 0; i < array.length; ++i) {
        const PSObject& e = array.value.array[i];
        if (!Op_IsNumber(e)) return call.fail(PSE_typecheck);
        dash[i] = Op_Number(e);
        if (dash[i] < 0) return call.fail(PSE_rangecheck);
        sum += dash[i];
    }
    // An empty array is accepted and means a solid line. A pattern of zeros alone is refused
    // because walking along it would never advance: [3 0] passes with a sum of 3, [0 0] does not.
    if (array.length > 0 && sum <= 0) return call.fail(PSE_rangecheck);
    GState& g = PS_GState;
    g.dash_offset = Op_Number(PS_top());
    g.dash_count = static_cast<int16_t>(array.length);
    for (uint32_t i = 0; i < array.length; ++i) g.dash[i] = dash[i];
    // The pop comes last because array refers to a stack slot and its length is used up to this
    // point.
    PS_ocount -= 2;
    return 0;
}

int32_t currentdash(GraphCall& call) {
    const GState& g = PS_GState;
    // Each call builds a new array, so a program that alters the result does not alter the dash in
    // force.
    PSObject array = PS_newarray(static_cast<uint32_t>(g.dash_count));
    // With no dashes there is nothing to store, so a null element pointer counts as a failure only
    // when the count is above zero.
    if (g.dash_count > 0 && !array.value.array) return call.fail(PSE_VMerror);
    for (int i = 0; i < g.dash_count; ++i) array.value.array[i] = PS_make_real(g.dash[i]);
    PS_push(array);
    PS_push_real(g.dash_offset);
    return 0;
}

int32_t gstate(GraphCall& call) {
    if (PS_AllocMode) return call.fail(PSE_invalidaccess);
    PSObject object = GState_New();
    if (PS_typeof(object) == PS_NULL) return call.fail(PSE_VMerror);
    // The object is filled before it is pushed, so a failure leaves no half-made state on the
    // stack.
    if (int32_t e = PS_currentgstate(object)) return call.fail(e);
    PS_push(object);
    return 0;
}

// .setbbox llx lly urx ury active index
int32_t setbbox(GraphCall& call) {
    if (int32_t e = Op_Need(6)) return call.fail(e);
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(PS_top(1)) != PS_BOOLEAN) return call.fail(PSE_typecheck);
    // The four coordinates lie under the boolean and the index, hence the skip of two.
    if (int32_t e = Op_NeedNumbers(4, 2)) return call.fail(e);
    const int32_t index = PS_top().value.integer;
    if (index < 0 || index >= BBOX_TRACKERS) return call.fail(PSE_rangecheck);
    const bool active = PS_top(1).value.word != 0;
    // Popping the index and the boolean puts ury on top, where Op_PopNumbers expects the last of
    // its four numbers. All checks are done by now.
    PS_ocount -= 2;
    static const char* const names[4] = {"llx", "lly", "urx", "ury"};
    float r[4];
    Op_PopNumbers(4, names, r);
    // Corners are converted as x and y pairs on the way in; getbbox applies the opposite
    // conversion on the way out, so a program sees the coordinates it supplied.
    DevicePixels_TakePoint(&r[0], &r[1]);
    DevicePixels_TakePoint(&r[2], &r[3]);
    BBox_Enable(index, active);
    BBox_Set(index, r[0], r[1], r[2], r[3]);
    return 0;
}

int32_t getbbox(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (PS_typeof(PS_top()) != PS_INTEGER) return call.fail(PSE_typecheck);
    const int32_t index = PS_top().value.integer;
    if (index < 0 || index >= BBOX_TRACKERS) return call.fail(PSE_rangecheck);
    --PS_ocount;
    float r[4];
    // Works on a copy, because the conversion below changes its arguments in place and the tracker
    // must keep its own units.
    for (int i = 0; i < 4; ++i) r[i] = BBox_Trackers.rect[index][i];
    DevicePixels_ShowPoint(&r[0], &r[1]);
    DevicePixels_ShowPoint(&r[2], &r[3]);
    for (float v : r) PS_push_real(v);
    // The active flags are one mask with a bit for each tracker: for index 2 and a mask of 4, 4 >>
    // 2 & 1 is 1. The flag lands above the corners, in the order setbbox takes them.
    PS_push_bool((BBox_Trackers.active >> index & 1) != 0);
    return 0;
}

// Pops two integers; 0, stackunderflow or typecheck.
int32_t two_integers(int32_t* below, int32_t* top) {
    // Returns the bare error code and leaves call.fail to the caller, unlike one_number. Both
    // types are checked before either output is written.
    if (int32_t e = Op_Need(2)) return e;
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(PS_top(1)) != PS_INTEGER) return PSE_typecheck;
    *top = PS_top().value.integer;
    *below = PS_top(1).value.integer;
    PS_ocount -= 2;
    return 0;
}

// Failures are already reported through call.fail here, so callers return the result directly. The
// output is written only on success.
int32_t one_number(GraphCall& call, const char* name, float* out) {
    if (int32_t e = Op_NeedNumbers(1)) return call.fail(e);
    *out = PS_pop_number(name);
    return 0;
}

}  // namespace

void PageSize_SetListener(PageSizeListener listener) { page_size_listener = listener; }

int32_t OPG_gstate_group(int id, GraphCall& call) {
    GState& g = PS_GState;
    switch (id) {
    case 0:  // gsave
        return PS_gsave() ? 0 : call.fail(PSE_limitcheck);
    case 1:  // grestore: a refused grestore is silent
        PS_grestore();
        return 0;
    case 2:  // grestoreall
        // Restores until PS_grestore refuses, the same refusal that a single grestore ignores; the
        // empty body is intentional because the call does the work.
        while (PS_grestore()) {
        }
        return 0;
    case 3:  // clipsave
        if (int32_t e = PS_clipsave()) return call.fail(e);
        return 0;
    case 4:  // cliprestore
        PS_cliprestore();
        return 0;
    case 5:  // initgraphics
        PS_initgraphics_operator();
        return 0;
    case 6:
        return one_number(call, "setlinewidth", &g.line_width);
    case 7:
        return PS_push_real(g.line_width), 0;
    case 8:
        return set_line_code(call, &g.line_cap);
    case 9:
        return PS_push_int(g.line_cap), 0;
    case 10:
        return set_line_code(call, &g.line_join);
    case 11:
        return PS_push_int(g.line_join), 0;
    case 12: {  // setmiterlimit
        if (int32_t e = Op_NeedNumbers(1)) return call.fail(e);
        // The value is examined while still on the stack, so a refused limit stays there as the
        // operand. A miter is never shorter than the line is wide, so a ratio under 1 has no
        // meaning.
        if (Op_Number(PS_top()) < 1) return call.fail(PSE_rangecheck);
        g.miter_limit = PS_pop_number("setmiterlimit");
        return 0;
    }
    case 13:
        return PS_push_real(g.miter_limit), 0;
    case 14:
        return setdash(call);
    case 15:
        return currentdash(call);
    case 16: {  // setflat: held to 0.2 .. 100 so that flattening ends
        float flatness = 0;
        // Read into a local so that the unclamped number never reaches the graphics state.
        if (int32_t e = one_number(call, "setflat", &flatness)) return e;
        g.flatness = Flatness_Clamp(flatness);
        return 0;
    }
    case 17:
        return PS_push_real(g.flatness), 0;
    case 30:
        return gstate(call);
    case 31: {  // setgstate
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (!GState_Of(PS_top())) return call.fail(PSE_typecheck);
        if (int32_t e = PS_setgstate(PS_top())) return call.fail(e);
        // Popped only once the state has been taken over, so a failed setgstate keeps its operand.
        --PS_ocount;
        return 0;
    }
    case 32: {  // currentgstate
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (!GState_Of(PS_top())) return call.fail(PSE_typecheck);
        // Overwrites the gstate object given as the operand and leaves it on the stack, where it
        // serves as the result; hence there is no pop.
        if (int32_t e = PS_currentgstate(PS_top())) return call.fail(e);
        return 0;
    }
    case 115:  // sethatchtype
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (PS_typeof(PS_top()) != PS_INTEGER) return call.fail(PSE_typecheck);
        // Only the low 16 bits are kept, so 65537 is stored as 1.
        g.hatch_type = static_cast<int16_t>(PS_top().value.integer & 0xFFFF);
        --PS_ocount;
        return 0;
    case 116:
        return PS_push_int(g.hatch_type), 0;
    case 117: {  // setpagesize width height
        // The size test below is written as a negated "greater than zero" so that a NaN, which
        // fails every comparison, is refused too.
        if (int32_t e = Op_NeedNumbers(2)) return call.fail(e);
        // Everything that lays the page out divides by its size.
        if (!(Op_Number(PS_top()) > 0 && Op_Number(PS_top(1)) > 0)) return call.fail(PSE_rangecheck);
        static const char* const names[2] = {"setpagesize.width", "setpagesize.height"};
        float size[2];
        Op_PopNumbers(2, names, size);
        PS_Graphics.page_width = size[0];
        PS_Graphics.page_height = size[1];
        // Called after both fields are stored, so a listener that reads PS_Graphics finds the new
        // size there as well.
        if (page_size_listener) page_size_listener(size[0], size[1]);
        return 0;
    }
    case 118:
        PS_push_real(PS_Graphics.page_width);
        PS_push_real(PS_Graphics.page_height);
        return 0;
    case 119:
        return PS_push(PageDevice_Current()), 0;
    case 131:
        return setbbox(call);
    case 132:
        return getbbox(call);
    case 134:
        return set_bool(call, &g.stroke_adjust);
    case 135:
        return PS_push_bool(g.stroke_adjust != 0), 0;
    case 136:
        return set_bool(call, &g.overprint);
    case 137:
        return PS_push_bool(g.overprint != 0), 0;
    case 141: {  // settextoutmode maxchars mode: both popped even without a driver
        int32_t maxchars, mode;
        // The first argument receives the lower operand and the second the top one, so maxchars
        // and mode match the order in which they were pushed.
        if (int32_t e = two_integers(&maxchars, &mode)) return call.fail(e);
        DocumentSettings_Keep();
        if (g.driver && g.driver->SetParam) {
            g.driver->SetParam("TextOutMode", mode);
            g.driver->SetParam("MaxChars", maxchars);
        }
        return 0;
    }
    case 142: {  // currentworldtransformflags -> warn nt
        int warn = 0, nt = 0;
        getdevparam("Display", "Graph_Warn", &warn);
        getdevparam("Display", "Graph_NT", &nt);
        // Leaves nt on top, whereas setworldtransformflags expects warn on top; a program handing
        // the pair back has to exchange them first.
        PS_push_int(warn);
        PS_push_int(nt);
        return 0;
    }
    case 143: {  // setworldtransformflags nt warn
        int32_t nt, warn;
        if (int32_t e = two_integers(&nt, &warn)) return call.fail(e);
        DocumentSettings_Keep();
        setdevparam("Display", "Graph_Warn", warn);
        setdevparam("Display", "Graph_NT", nt);
        return 0;
    }
    case 148: {  // svgstatus
        // SVG output is a device of the PDFWrite driver, so both names must match. Each pointer is
        // tested before its string_view is built, because constructing one from null is undefined,
        // and the views compare text instead of addresses.
        const bool svg = g.driver && Driver_Name(g.driver) && std::string_view(g.driver->name) == "PDFWrite" &&
                         g.driver->current_device && std::string_view(g.driver->current_device) == "SVG";
        PS_push_bool(svg);
        return 0;
    }
    default:
        return OPG_NOT_HERE;
    }
}
