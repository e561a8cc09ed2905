#include "apps/marlet/gui_family.h"

#include <cstdio>

#include "lokadis/lokadis.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "shell/app_close.h"
#include "shell/gui/gui_family.h"

namespace {

enum : int {
    OP_SETEDITINGMODE = 33,
    OP_CURRENTEDITINGMODE = 34,
    OP_SENDMESSAGE = 36,
    OP_POSTMESSAGE = 37,
    OP_IPCSERVICENAME = 54,
};

constexpr int32_t WM_COMMAND = 0x111;
constexpr int32_t IDM_EXIT = 20009;

// window message wParam lParam SendMessage|PostMessage result: only the
// exit command is served (result 0); every other message is declined
// (result 1), since Marlet has no windows of the other programs to talk to.
int32_t window_message(int index, PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    if (count < 4) return PS_raise(PSE_stackunderflow, frame, op, count);
    for (int i = 0; i < 4; ++i)
        if (PS_typeof(PS_top(i)) != PS_INTEGER) return PS_raise(PSE_typecheck, frame, op, count);
    const int32_t window = PS_top(3).value.integer, message = PS_top(2).value.integer;
    const int32_t wparam = PS_top(1).value.integer, lparam = PS_top(0).value.integer;
    PS_ocount -= 4;
    if (message == WM_COMMAND && wparam == IDM_EXIT) {
        LKDMessage("ERROR: ", "WM_COMMAND - IDM_EXIT", LKD_KIND_PLAIN);
        ExitEditor();
        PS_push_int(0);
        return 0;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s (%d, 0x%x, %d, %d); - DECLINED",
                  index == OP_SENDMESSAGE ? "SendMessage" : "PostMessage", window, static_cast<unsigned>(message),
                  wparam, lparam);
    LKDMessage("ERROR: ", text, LKD_KIND_PLAIN);
    PS_push_int(1);
    return 0;
}

}  // namespace

PSOpFamily MarletGui_Family() {
    return {PSGui_OpNames, PSGui_Family.init, MarletGui_Dispatch, nullptr, nullptr, nullptr};
}

int32_t MarletGui_Dispatch(int index, PSExecFrame* frame, PSObject* op) {
    switch (index) {
    case OP_SETEDITINGMODE:
    case OP_CURRENTEDITINGMODE: return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    case OP_SENDMESSAGE:
    case OP_POSTMESSAGE: return window_message(index, frame, op);
    case OP_IPCSERVICENAME:
        // A copy: the script may change the string it gets.
        if (PS_push_string("Pellix.DDE.Marlet", 1)) return PS_raise(PSE_stackoverflow, frame, op, PS_ocount);
        return 0;
    default: return PSGui_Dispatch(index, frame, op);
    }
}
