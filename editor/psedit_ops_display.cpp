// Display settings: the text view's palette, syntax colouring switch and
// display font (kept by the text view, reached through its hooks), and
// the scroll margins and line-end marks kept here.
#include <cstring>

#include "editor/psedit_ops.h"
#include "editor/psedit_state.h"
#include "editor/psedit_tables.h"
#include "editor/viewport.h"
#include "ps/message.h"
#include "ps/vm.h"

namespace {

const PSEditDisplayHooks& display() { return PSEdit_DisplayHooks(); }

// r g b index sethlcolor -: an index of 24 or more switches TeX syntax
// colouring on, a negative one off.
int32_t sethlcolor(const EditCall& c) {
    if (int32_t e = c.need_integers(4)) return c.fail(e);
    if (!display().set_colour) return c.fail(PSE_unregistered);
    display().set_colour(c.integer(0), c.integer(3), c.integer(2), c.integer(1));
    c.pop(4);
    return 0;
}

// index currenthlcolor r g b
int32_t currenthlcolor(const EditCall& c) {
    if (int32_t e = c.need_integers(1)) return c.fail(e);
    if (!display().get_colour) return c.fail(PSE_unregistered);
    if (int32_t e = c.need_room(1, 3)) return c.fail(e);
    int r, g, b;
    if (!display().get_colour(c.integer(0), &r, &g, &b)) return c.fail(PSE_rangecheck);
    c.pop(1);
    PS_push_int(r);
    PS_push_int(g);
    PS_push_int(b);
    return 0;
}

// boolean setsyscolortracking -: true applies the system colours now.
int32_t setsyscolortracking(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    if (c.type(0) != PS_BOOLEAN) return c.fail(PSE_typecheck);
    if (!display().apply_system_colours) return c.fail(PSE_unregistered);
    const bool track = c.at(0).value.word != 0;
    c.pop(1);
    if (track) display().apply_system_colours();
    return 0;
}

// - choosedisplayfont boolean
int32_t choosedisplayfont(const EditCall& c) {
    if (!display().choose_font) return c.fail(PSE_unregistered);
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    PS_push_bool(display().choose_font() != 0);
    return 0;
}

// - getdisplayfont face height 0 weight italic 0
int32_t getdisplayfont(const EditCall& c) {
    if (!display().get_font) return c.fail(PSE_unregistered);
    if (int32_t e = c.need_room(0, 6)) return c.fail(e);
    char face[64] = {};
    int height = 0, weight = 0, italic = 0;
    display().get_font(face, &height, &weight, &italic);
    if (PS_push_string(face, 1)) return c.fail(PSE_VMerror);
    PS_push_int(height);
    PS_push_int(0);
    PS_push_int(weight);
    PS_push_bool(italic != 0);
    PS_push_int(0);
    return 0;
}

// face height unused weight italic unused setdisplayfont -; the face is
// cut to 63 bytes, italic is a boolean or an integer.
int32_t setdisplayfont(const EditCall& c) {
    if (c.count < 6) return c.fail(PSE_stackunderflow);
    const int italic_type = c.type(1);
    if (c.type(5) != PS_STRING || c.type(4) != PS_INTEGER || c.type(2) != PS_INTEGER ||
        (italic_type != PS_BOOLEAN && italic_type != PS_INTEGER))
        return c.fail(PSE_typecheck);
    if (!display().set_font) return c.fail(PSE_unregistered);
    const PSObject& name = c.at(5);
    char face[64] = {};
    std::memcpy(face, name.value.string, name.length < 63 ? name.length : 63);
    const int italic = italic_type == PS_BOOLEAN ? c.at(1).value.word != 0 : c.integer(1) != 0;
    display().set_font(face, c.integer(4), c.integer(2), italic);
    c.pop(6);
    return 0;
}

// Two settings read and written as a pair of non-negative integers.
int32_t get_pair(const EditCall& c, int32_t first, int32_t second) {
    if (int32_t e = c.need_room(0, 2)) return c.fail(e);
    PSEdit_pushpos(first, second);
    return 0;
}

int32_t set_pair(const EditCall& c, int32_t* first, int32_t* second) {
    if (int32_t e = c.need_integers(2)) return c.fail(e);
    if (c.integer(1) < 0 || c.integer(0) < 0) return c.fail(PSE_rangecheck);
    *first = c.integer(1);
    *second = c.integer(0);
    c.pop(2);
    return 0;
}

int32_t currentscrollmargins(const EditCall& c) { return get_pair(c, buf_scrollrows, buf_scrollcolumns); }
int32_t setscrollmargins(const EditCall& c) { return set_pair(c, &buf_scrollrows, &buf_scrollcolumns); }

int32_t currentlinebreakmarks(const EditCall& c) {
    return get_pair(c, psedit_linebreakmarks.hard, psedit_linebreakmarks.soft);
}
int32_t setlinebreakmarks(const EditCall& c) {
    return set_pair(c, &psedit_linebreakmarks.hard, &psedit_linebreakmarks.soft);
}

// - defaultcodepage 0
int32_t defaultcodepage(const EditCall& c) {
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    PS_Message("ERROR: defaultcodepage ", "yet not implemented");
    PS_push_int(0);
    return 0;
}

const PSEditOp display_ops[] = {
    {"sethlcolor", sethlcolor},
    {"currenthlcolor", currenthlcolor},
    {"setsyscolortracking", setsyscolortracking},
    {"choosedisplayfont", choosedisplayfont},
    {"getdisplayfont", getdisplayfont},
    {"setdisplayfont", setdisplayfont},
    {"currentscrollmargins", currentscrollmargins},
    {"setscrollmargins", setscrollmargins},
    {"currentlinebreakmarks", currentlinebreakmarks},
    {"setlinebreakmarks", setlinebreakmarks},
    {"defaultcodepage", defaultcodepage},
};

}  // namespace

PSEditGroup PSEdit_DisplayOps() { return {display_ops, static_cast<int>(sizeof display_ops / sizeof display_ops[0])}; }
