#include "apps/marlet/gui_family.h"

#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "shell/gui/gui_family.h"
#include "shell/gui/window_messages.h"
#include "shell/my_frame.h"

namespace {

enum : int {
    OP_SETEDITINGMODE = 33,
    OP_CURRENTEDITINGMODE = 34,
    OP_SENDMESSAGE = 36,
    OP_POSTMESSAGE = 37,
    OP_SMARTSHELL = 45,
    OP_SMARTSHELLSTAR = 46,
    OP_IPCSERVICENAME = 54,
};

// window message wParam lParam SendMessage|PostMessage result: only the
// exit command is served (result 0); every other message is declined
// (result 1), since Marlet has no windows of the other programs to talk to.
// Document content may send none.
int32_t window_message(int index, PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    if (count < 4) return PS_raise(PSE_stackunderflow, frame, op, count);
    for (int i = 0; i < 4; ++i)
        if (PS_typeof(PS_top(i)) != PS_INTEGER) return PS_raise(PSE_typecheck, frame, op, count);
    if (const int32_t error = PS_SafeCheck()) return PS_raise(error, frame, op, count);
    const WindowMessage m{PS_top(3).value.integer, PS_top(2).value.integer, PS_top(1).value.integer,
                          PS_top(0).value.integer};
    PS_ocount -= 4;
    if (Window_ServeExit(m))
        PS_push_int(0);
    else
        PS_push_int(Window_Decline(index == OP_SENDMESSAGE ? "SendMessage" : "PostMessage", m));
    return 0;
}

// The shell's command line for the console, after which the console
// takes the keys.
int32_t smartshell(int index, PSExecFrame* frame, PSObject* op) {
    const int32_t error = PSGui_Dispatch(index, frame, op);
    if (!error && App_ConsoleView) App_ConsoleView->SetFocus();
    return error;
}

}  // namespace

PSOpFamily MarletGui_Family() {
    return {PSGui_OpNames, PSGui_Family.init, MarletGui_Dispatch, nullptr, nullptr, nullptr};
}

int32_t MarletGui_Dispatch(int index, PSExecFrame* frame, PSObject* op) {
    switch (index) {
    // Marlet has no page to edit on: the editing mode is not an
    // operator of its own, whatever the operands.
    case OP_SETEDITINGMODE:
    case OP_CURRENTEDITINGMODE: return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    case OP_SENDMESSAGE:
    case OP_POSTMESSAGE: return window_message(index, frame, op);
    case OP_SMARTSHELL:
    case OP_SMARTSHELLSTAR: return smartshell(index, frame, op);
    case OP_IPCSERVICENAME:
        // A copy: the script may change the string it gets.
        if (PS_push_string("Pellix.DDE.Marlet", 1)) return PS_raise(PSE_stackoverflow, frame, op, PS_ocount);
        return 0;
    default: return PSGui_Dispatch(index, frame, op);
    }
}
