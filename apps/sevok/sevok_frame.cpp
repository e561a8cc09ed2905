#include "apps/sevok/sevok_frame.h"

#include <wx/aui/aui.h>

#include "dvi/preview/preview_state.h"
#include "lokadis/post_message.h"
#include "ps/runner.h"
#include "shell/app_close.h"
#include "shell/event_state.h"
#include "shell/key_codes.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/status_bar.h"

namespace sevok {

namespace {

constexpr int KEY_SHIFT = 306, KEY_ALT = 307, KEY_CONTROL = 308;

// The viewer has no documents to save: the prolog is asked on every close
// that may be refused, and only its exitserver lets the window go.
void on_close(wxCloseEvent& event) {
    Post_Run_Info("INFO: ", "MyFrame::OnClose ...");
    if (App_Close.forced || !event.CanVeto()) {
        event.Skip();
        return;
    }
    if (Shell_Events.busy) {
        event.Veto();
        return;
    }
    App_Close.in_progress = true;
    App_Close.approved = false;
    PS_runstring_customdict("Close");
    App_Close.in_progress = false;
    if (App_Close.approved)
        event.Skip();
    else
        event.Veto();
}

// Keys the frame itself gets (no child took them): Control is 1, Alt 2,
// Shift 4 for the script.
void on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == KEY_SHIFT || key == KEY_ALT || key == KEY_CONTROL) {
        event.Skip();
        return;
    }
    const int modifiers = (event.RawControlDown() ? 1 : 0) | (event.AltDown() ? 2 : 0) | (event.ShiftDown() ? 4 : 0);
    ScrEvent(nullptr, "KeyDown", 2, Map_KeyCode(key), modifiers);
}

SourceSender source_sender = nullptr;

// The place goes to the editor; the preview's caret then stays on the
// clicked character (0: no source view here was moved).
int show_source(uint32_t, const char* file, int line, int column) {
    if (source_sender) source_sender(file, line, column);
    return 0;
}

}  // namespace

void SetSourceSender(SourceSender sender) { source_sender = sender; }

void ArrangeFrame(MyFrame* frame) {
    frame->SetTitle("Pellix DVI Viewer - prototype");
    wxAuiManager& panes = frame->Panes();
    panes.GetPane("Sources").Hide();
    panes.GetPane("Working").Hide();
    panes.GetPane("Console").Hide();
    panes.GetPane("Outline").Show();
    panes.GetPane("Preview").Show();
    panes.Update();

    // A viewer's preview: no source view to switch to, nothing to edit or
    // select in a source, and the keys of the page are the script's.
    PreviewShellOps& shell = Preview.shell;
    shell.toggle_focus = nullptr;
    shell.source_lines = nullptr;
    shell.source_version = nullptr;
    shell.source_lines_since = nullptr;
    shell.select_source = nullptr;
    shell.delete_source = nullptr;
    shell.map_source_region = nullptr;
    shell.show_source = show_source;
    shell.viewer = true;
    shell.status_text = SetScriptStatusText;
    ShellWindowHooks windows{};
    windows.status_text = SetScriptStatusText;
    windows.paint_status_now = Paint_Status_Bar_Now;
    Shell_SetWindowHooks(windows);

    frame->Bind(wxEVT_CLOSE_WINDOW, on_close);
    frame->Bind(wxEVT_KEY_DOWN, on_key_down);
    if (App_PreviewWindow) App_PreviewWindow->SetFocus();
}

}  // namespace sevok
