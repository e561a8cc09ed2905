/*
 * Scripts store and read back one process-wide integer through these PostScript operators, and can
 * have the current source view shown. A call enters at WinConf_Dispatch, which runs the operator
 * by its table number and raises any nonzero result as an error.
 */
#include "apps/marlet/window_conf_family.h"

#include "editor/psedit_state.h"
#include "ps/errors.h"
#include "ps/opstack.h"

// Each number selects a case in Run, so a row and its enum constant must change together.
const PSOpName WinConf_OperatorNames[] = {
    {0, "showsourcewindow"},   {1, "setwindowconf"},      {2, "currentwindowconf"},
    {3, "SourceDock-Window"},  {4, "ConsoleDock-Window"}, {5, "selectvisiblesourcewindow"},
    {0, nullptr},
};

namespace {

enum : int { OP_SHOW, OP_SET, OP_CURRENT, OP_SOURCE_DOCK, OP_CONSOLE_DOCK, OP_SELECT_VISIBLE };

int32_t window_conf = 0;

int InitNothing() { return 0; }

// - showsourcewindow -
int32_t ShowSourceWindow() {
    if (!psedit_view) return PSE_nowindow;
    // With no hook installed the operator still succeeds and shows nothing.
    if (PSEdit_ShellHooks().show_window) PSEdit_ShellHooks().show_window(psedit_view, 1);
    return 0;
}

// int setwindowconf -
int32_t SetWindowConf() {
    if (PS_ocount < 1) return PSE_stackunderflow;
    if (PS_typeof(PS_top()) != PS_INTEGER) return PSE_typecheck;
    // Stored and popped only after both checks, so a failed call keeps the operand and the old
    // value.
    window_conf = PS_top().value.integer;
    --PS_ocount;
    return 0;
}

int32_t Run(int index) {
    switch (index) {
    case OP_SHOW: return ShowSourceWindow();
    case OP_SET: return SetWindowConf();
    case OP_CURRENT: return PS_push_int(window_conf) ? PSE_stackoverflow : 0;
    case OP_SOURCE_DOCK:
    case OP_CONSOLE_DOCK: return PS_push_int(0) ? PSE_stackoverflow : 0;
    // The GUI family's operator of the same name, registered later, is
    // the one scripts find; this row only keeps the numbering.
    case OP_SELECT_VISIBLE:
    default: return PSE_unregistered;
    }
}

}  // namespace

PSOpFamily WinConf_Family() { return {WinConf_OperatorNames, InitNothing, WinConf_Dispatch, nullptr, nullptr, nullptr}; }

int32_t WinConf_Dispatch(int index, PSExecFrame* frame, PSObject* object) {
    // Taken before Run, which may change the stack, so PS_raise gets the operand count at entry.
    const int count = PS_ocount;
    const int32_t error = Run(index);
    return error ? PS_raise(error, frame, object, count) : 0;
}

int32_t WinConf_Value() { return window_conf; }
void WinConf_Reset() { window_conf = 0; }
