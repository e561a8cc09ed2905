/*
 * Adapts the shell's GUI operators to the viewer by dropping two rows and answering three
 * operators itself. The names table and the dispatcher must apply the same shift, or a name would
 * run another operator's code.
 */
#include "apps/sevok/sevok_gui_family.h"

#include "apps/sevok/sevok_instance.h"
#include "dvi/preview/texview.h"
#include "ps/errors.h"
#include "ps/object.h"
#include "ps/opstack.h"
#include "shell/gui/gui_family.h"
#include "shell/my_frame.h"

namespace {

enum : int {
    OP_SETEDITINGMODE = 33,
    OP_SELECTVISIBLESOURCEWINDOW = 51,
    OP_IPCSERVICENAME = 54,
    // The shell's alarm button pair sits here; the viewer's rows after it
    // are the shell's two further on.
    FIRST_MOVED = 56,
    // Viewer index 56 is shell index 58, and the last one, 58, is shell index 60.
    SHELL_OFFSET = 2,
};

}  // namespace

const PSOpName* SevokGui_OpNames() {
    static PSOpName table[SEVOK_GUI_OPERATORS + 1];
    static bool filled = false;
    if (filled) return table;
    filled = true;
    for (int i = 0; i < FIRST_MOVED; ++i) table[i] = PSGui_OpNames[i];
    // Only the name comes from the shell's row; the index is the viewer's own, since the shell's
    // would be two too high.
    for (int i = FIRST_MOVED; i < SEVOK_GUI_OPERATORS; ++i)
        table[i] = PSOpName{static_cast<uint32_t>(i), PSGui_OpNames[i + SHELL_OFFSET].name};
    table[SEVOK_GUI_OPERATORS] = PSOpName{0, nullptr};
    return table;
}

namespace {

// bool seteditingmode -: the preview's mode only; the focus stays.
int32_t set_editing_mode(PSExecFrame* frame, PSObject* op) {
    // Both checks come before the pop, so a failed call leaves its operand on the stack.
    if (PS_ocount < 1) return PS_raise(PSE_stackunderflow, frame, op, PS_ocount);
    if (PS_typeof(PS_top()) != PS_BOOLEAN) return PS_raise(PSE_typecheck, frame, op, PS_ocount);
    const bool on = PS_top().value.word != 0;
    --PS_ocount;
    // Without a TeXView as preview window the cast gives null: the operand is consumed and nothing
    // else happens.
    if (auto* view = dynamic_cast<TeXView*>(App_PreviewWindow)) view->SetEditMode(on);
    return 0;
}

}  // namespace

PSOpFamily SevokGui_Family() { return {SevokGui_OpNames(), PSGui_Family.init, SevokGui_Dispatch, nullptr, nullptr, nullptr}; }

int32_t SevokGui_Dispatch(int index, PSExecFrame* frame, PSObject* op) {
    switch (index) {
    case OP_SETEDITINGMODE: return set_editing_mode(frame, op);
    case OP_SELECTVISIBLESOURCEWINDOW: return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    case OP_IPCSERVICENAME:
        // A copy: the script may change the string it gets.
        if (PS_push_string(sevok::Current_Instance().service_name.c_str(), 1))
            return PS_raise(PSE_stackoverflow, frame, op, PS_ocount);
        return 0;
    default:
        // Checked before the shift; otherwise 59 would go to the shell as 61.
        if (index < 0 || index >= SEVOK_GUI_OPERATORS) return PS_raise(PSE_unregistered, frame, op, PS_ocount);
        return PSGui_Dispatch(index < FIRST_MOVED ? index : index + SHELL_OFFSET, frame, op);
    }
}
