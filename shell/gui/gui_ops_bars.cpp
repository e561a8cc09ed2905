// Operators 13..25 and 55: control bars and their controls.
#include <wx/window.h>

#include "ps/composite.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/bar_text.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_ops.h"

namespace {

bool is_wide(const PSObject& text) { return PS_typeof(text) == PS_UNICODESTRING; }

// template slot setcontrolbar -
int32_t op_setcontrolbar(const GuiCall& c) {
    // Only a byte string will do, because its length is passed on as the template's size in bytes.
    if (const int32_t error = c.need({PS_STRING, PS_INTEGER})) return c.fail(error);
    // The object is copied out before the pop; the slot it lay in is free for reuse afterwards.
    const PSObject bytes = c.at(1);
    const int slot = c.integer(0);
    c.pop(2);
    SetControlBar(slot, reinterpret_cast<const uint8_t*>(bytes.value.string), bytes.length);
    return 0;
}

// bool slot showcontrolbar -
int32_t op_showcontrolbar(const GuiCall& c) {
    if (const int32_t error = c.need({PS_BOOLEAN, PS_INTEGER})) return c.fail(error);
    const bool show = c.boolean(1);
    const int slot = c.integer(0);
    c.pop(2);
    if (show)
        ShowBar(slot);
    else
        HideBar(slot);
    return 0;
}

// bool updatecontrolbars -
int32_t op_updatecontrolbars(const GuiCall& c) {
    if (const int32_t error = c.need({PS_BOOLEAN})) return c.fail(error);
    ControlBars_AutoUpdate = c.boolean(0);
    c.pop(1);
    // Switching updates on also applies at once what was changed meanwhile; switching them off
    // only records the flag.
    if (ControlBars_AutoUpdate) UpdateAuiManager();
    return 0;
}

// id slot setcontrolfocus -
int32_t op_setcontrolfocus(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(error);
    const int id = c.integer(1), slot = c.integer(0);
    c.pop(2);
    // The script gives the id first and the slot last, while the bar functions take the slot
    // first.
    SetBarFocus(slot, id);
    return 0;
}

// text id slot setcontroltext|addcontroltext -
template <void (*Put)(int, int, const char*, int, int)>
int32_t op_puttext(const GuiCall& c) {
    // Put is chosen at compile time, so setting and adding a text share the checks and the operand
    // order.
    if (const int32_t error = c.need({GUI_TEXT, PS_INTEGER, PS_INTEGER})) return c.fail(error);
    const PSObject text = c.at(2);
    const int id = c.integer(1), slot = c.integer(0);
    c.pop(3);
    // The characters go as a plain pointer for both kinds of string. The last argument tells them
    // apart, and the length counts 16-bit elements when it is 1.
    Put(slot, id, text.value.string, static_cast<int>(text.length), is_wide(text) ? 1 : 0);
    return 0;
}

// proc id slot controltextforall -
int32_t op_controltextforall(const GuiCall& c) {
    // Checked by hand because need() compares single type codes, while a procedure is recognised
    // by PS_is_procedure(). The count comes first, so that the operands looked at do exist.
    if (c.count < 3) return c.fail(PSE_stackunderflow);
    if (!PS_is_procedure(c.at(2)) || c.type(1) != PS_INTEGER || c.type(0) != PS_INTEGER)
        return c.fail(PSE_typecheck);
    const PSObject procedure = c.at(2);
    const int id = c.integer(1), slot = c.integer(0);
    // Popped before the walk, so that the procedure finds the stack as it was below these three
    // operands.
    c.pop(3);
    return BarTextForAll(slot, id, procedure, c.frame);
}

// slot controlwindow window: the bar's toolkit id, 0 without a bar.
int32_t op_controlwindow(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER})) return c.fail(error);
    wxWindow* bar = GetBarWindow(c.integer(0));
    c.pop(1);
    // The pop has just freed a place, so this push has room and its result is not looked at.
    PS_push_int(bar ? bar->GetId() : 0);
    return 0;
}

// buffer id slot getcontroltext substring
int32_t op_getcontroltext(const GuiCall& c) {
    if (const int32_t error = c.need({GUI_TEXT, PS_INTEGER, PS_INTEGER})) return c.fail(error);
    PSObject buffer = c.at(2);
    const int id = c.integer(1), slot = c.integer(0);
    const int wide = is_wide(buffer) ? 1 : 0;
    // The buffer is filled while the operands are still on the stack, so a rangecheck leaves them
    // there. The script's string may have been written to by then.
    const int n = GetBarText(slot, id, buffer.value.string, static_cast<int>(buffer.length), wide);
    // The negative test must come first: as an unsigned number, -1 would be huge, and the cast is
    // meant for counts from 0 up.
    if (n < 0 || static_cast<uint32_t>(n) > buffer.length) return c.fail(PSE_rangecheck);
    c.pop(3);
    // Only this copy of the object is shortened; it still points to the script's own characters. A
    // buffer of 80 with 5 elements filled comes back as a string of length 5.
    buffer.length = static_cast<uint32_t>(n);
    PS_push(buffer);
    return 0;
}

// state id slot setcontrolcheck -
int32_t op_setcontrolcheck(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(error);
    // The state is passed on as the integer it is, not reduced to 0 or 1, so a control with more
    // than two states can be set.
    const int value = c.integer(2), id = c.integer(1), slot = c.integer(0);
    c.pop(3);
    SetBarCheck(slot, id, value);
    return 0;
}

// id slot getcontrolcheck state
int32_t op_getcontrolcheck(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(error);
    const int id = c.integer(1), slot = c.integer(0);
    c.pop(2);
    // Two operands have gone, so the one result fits.
    PS_push_int(GetBarCheck(slot, id));
    return 0;
}

// bool id slot setcontrolvisible|enablecontrol -
template <void (*Set)(int, int, int)>
int32_t op_setflag(const GuiCall& c) {
    // One body serves showing and enabling; Set names the function, and the boolean reaches it as
    // 1 or 0.
    if (const int32_t error = c.need({PS_BOOLEAN, PS_INTEGER, PS_INTEGER})) return c.fail(error);
    const int on = c.boolean(2) ? 1 : 0, id = c.integer(1), slot = c.integer(0);
    c.pop(3);
    Set(slot, id, on);
    return 0;
}

// id slot updatecontroltooltip -
int32_t op_updatecontroltooltip(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(error);
    const int id = c.integer(1), slot = c.integer(0);
    c.pop(2);
    UpdateBarToolTip(slot, id);
    return 0;
}

// The order of the entries does not matter, since the family places each body by its number. The
// number must match the operator's entry in PSGui_OpNames.
const GuiOp bar_ops[] = {
    {13, op_setcontrolbar},       {14, op_showcontrolbar},      {15, op_updatecontrolbars},
    {16, op_setcontrolfocus},     {17, op_puttext<SetBarText>}, {18, op_puttext<AddBarText>},
    {19, op_controltextforall},   {20, op_controlwindow},       {21, op_getcontroltext},
    {22, op_setcontrolcheck},     {23, op_getcontrolcheck},     {24, op_setflag<ShowBarControl>},
    {25, op_setflag<EnableBarControl>}, {55, op_updatecontroltooltip},
};

}  // namespace

// The group only points to the table, which is static and so outlives the call.
GuiOpGroup Gui_BarOps() { return {bar_ops, static_cast<int>(std::size(bar_ops))}; }
