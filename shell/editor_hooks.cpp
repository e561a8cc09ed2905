// How the editor and the text view reach a program's frame, the update
// step and the script: attaching and closing page windows, repainting, the
// status bar, the caret anchor and the exit operator. Scrivla and Marlet
// install the same set; only where page windows go and how they close
// differ.
#include "shell/editor_hooks.h"

#include <cstdint>

#include <wx/app.h>

#include "dvi/preview/texview.h"
#include "editor/psedit_state.h"
#include "editor/textview_display.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "shell/app_close.h"
#include "shell/event_state.h"
#include "shell/key_codes.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/status_bar.h"
#include "shell/update_step.h"
#include "shell/user_input_waiting.h"

namespace {

void update_view(Viewport* view) { update(view); }

void repaint_now(Viewport* view) {
    ScrRedraw(view, 0, 0, 0, 0);
    ScrUpdateWindow(view);
}

void redraw(Viewport* view) { ScrRedraw(view, 0, 0, 0, 0); }

// Rows of an edit; count 0 is the whole window.
void repaint_rows(Viewport* view, int first, int count) {
    if (count == 0) ScrRedraw(view, 0, 0, 0, 0);
    else ScrRedraw(view, 0, first * scr_cell.height, view->winwidth, count * scr_cell.height);
}

bool caret_rect(Viewport* view, CaretAnchor* out) {
    wxRect r;
    if (!view || !ScrCaretScreenRect(view, &r)) return false;
    *out = CaretAnchor{0, r.GetLeft(), r.GetRight() + 1, r.GetTop(), r.GetBottom() + 1};
    return true;
}

int text_event(Viewport* view, const char* name, int code, intptr_t a1, intptr_t a2, intptr_t a3) {
    return ScrEvent(view, name, code, a1, a2, a3);
}

// A source the script shows taking the keyboard (File > Open, a jump to
// an error's line) is the one worked in from then on: the update step
// after the event shows its caret and state in the status bar, not those
// of the view the event began in.
void show_window(Viewport* view, int flags) {
    ScrShowWindow(view, flags);
    if ((flags & 1) && view && view->window) Shell_Events.current_view = view;
}

}  // namespace

void Shell_InstallEditorHooks(int (*attach_window)(Viewport* view, const int32_t rect[4], int place),
                              int (*close_window)(Viewport*)) {
    PSEditShellHooks editor{};
    editor.attach_window = attach_window;
    editor.show_window = show_window;
    editor.update_view = update_view;
    editor.repaint_window = repaint_now;
    editor.exit_editor = ExitEditor;
    PSEdit_SetShellHooks(editor);
    ShellWindowHooks windows{};
    windows.caret_rect = caret_rect;
    windows.redraw = redraw;
    windows.update_caret = ScrUpdateCaret;
    windows.update_scroll_bars = ScrScrollUpdateBars;
    windows.status_text = SetScriptStatusText;
    windows.paint_status_now = Paint_Status_Bar_Now;
    // Keys waiting in the source view or on the page: the pages are
    // typeset once, after the last of them.
    windows.typing_ahead = [] { return TextView_KeysTypedAhead() || Preview_KeysTypedAhead(); };
    windows.user_input_waiting = User_Input_Waiting;
    windows.when_idle = [](void (*task)()) { wxTheApp->CallAfter(task); };
    Shell_SetWindowHooks(windows);
    buf_SetViewWindowHooks(ViewWindowHooks{close_window, repaint_rows});
    TextView_SetProgram(TextViewProgram{text_event, Map_KeyCode, &App_UndefinedKey, Shell_AcceptsEvents});
    TextView_InstallDisplayHooks();
}
