// Operators 33, 34, 36, 37, 45, 46, 56 and 57: the preview's editing mode,
// the few window messages the program serves, command lines for the
// console, and the status bar's alarm buttons.
#include <cstdio>
#include <string>

#include <wx/app.h>

#include "dvi/preview/texview.h"
#include "lokadis/lokadis.h"
#include "ps/safe_mode.h"
#include "shell/app_close.h"
#include "shell/console/run_view.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/plx_button.h"
#include "shell/gui/ps_dialog.h"
#include "shell/gui/window_messages.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"
#include "shell/status_bar.h"

namespace {

constexpr int ALARM_WIDTH = 32;
constexpr int ALARM_HEIGHT = 28;
// smartshell*'s notice ids 1 and 2 stand for the OK and Cancel controls.
constexpr int NOTICE_OK = 5100;
constexpr int NOTICE_CANCEL = 5101;

// bool seteditingmode -
int32_t op_seteditingmode(const GuiCall& c) {
    if (const int32_t error = c.need({PS_BOOLEAN})) return c.fail(error);
    const bool on = c.boolean(0);
    c.pop(1);
    if (TeXView* view = App_PreviewView()) {
        view->SetEditMode(on);
        if (on)
            view->SetFocus();
        else if (App_MainFrame)
            App_MainFrame->FocusSourcePage();
    }
    return 0;
}

// - currenteditingmode bool
int32_t op_currenteditingmode(const GuiCall&) {
    PS_push_bool(App_PreviewView() && App_PreviewView()->EditMode());
    return 0;
}

// window message wParam lParam SendMessage|PostMessage result: 0 for a
// message that was carried out, 1 for one declined. Document content may
// not send any.
int32_t window_message(const GuiCall& c, bool send) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(error);
    if (const int32_t error = PS_SafeCheck()) return c.fail(error);
    const WindowMessage m{c.integer(3), c.integer(2), c.integer(1), c.integer(0)};
    c.pop(4);
    PS_push_int(send ? Window_SendMessage(m) : Window_PostMessage(m));
    return 0;
}
int32_t op_sendmessage(const GuiCall& c) { return window_message(c, true); }
int32_t op_postmessage(const GuiCall& c) { return window_message(c, false); }

// command smartshell -, command notify smartshell* -: the command line
// is queued in the console pane (run as argv, never through a shell).
// The completion notice goes to the running dialog, or to the main frame,
// whose menu commands are the prolog's, when no dialog runs: a tool run
// from a menu (BibTeX, say) can so have its document typeset again.
int32_t smartshell(const GuiCall& c, bool notify) {
    const int32_t error = notify ? c.need({PS_STRING, PS_INTEGER}) : c.need({PS_STRING});
    if (error) return c.fail(error);
    if (const int32_t refused = PS_SafeCheck()) return c.fail(refused);
    auto* console = dynamic_cast<RUNView*>(App_ConsoleView);
    if (!console) return c.fail(PSE_undefinedresult);
    const PSObject& text = c.at(notify ? 1 : 0);
    const std::string command(text.value.string, text.length);
    int target = 0, command_id = 0;
    if (notify) {
        target = RunningDialog ? RunningDialog->GetId() : App_MainFrame ? App_MainFrame->GetId() : 0;
        command_id = c.integer(0);
        if (command_id == 1) command_id = NOTICE_OK;
        if (command_id == 2) command_id = NOTICE_CANCEL;
    }
    c.pop(notify ? 2 : 1);
    if (App_MainFrame) ShowPane(App_MainFrame, "Console", 1);
    console->QueueCommandNotify(command.c_str(), target, command_id);
    return 0;
}
int32_t op_smartshell(const GuiCall& c) { return smartshell(c, false); }
int32_t op_smartshellstar(const GuiCall& c) { return smartshell(c, true); }

// id label tooltip showalarmbutton -
int32_t op_showalarmbutton(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, GUI_TEXT, GUI_TEXT})) return c.fail(error);
    const int id = c.integer(2);
    const wxString label = Gui_TextOf(c.at(1));
    const wxString tip = Gui_TextOf(c.at(0));
    c.pop(3);
    MyStatusBar* bar = App_MainFrame ? App_MainFrame->StatusBar() : nullptr;
    if (!bar) return 0;
    auto* button = new PLXButton(bar, id, label, wxDefaultPosition, wxSize(ALARM_WIDTH, ALARM_HEIGHT), 0);
    if (!tip.empty()) button->SetToolTip(tip);
    // A bar that holds 32 buttons already keeps its layout; the button goes.
    if (!bar->AddChildWindow(button)) button->Destroy();
    return 0;
}

// id hidealarmbutton -
int32_t op_hidealarmbutton(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER})) return c.fail(error);
    const int id = c.integer(0);
    c.pop(1);
    if (App_MainFrame && App_MainFrame->StatusBar()) App_MainFrame->StatusBar()->RemoveChildWindow(id);
    return 0;
}

const GuiOp system_ops[] = {
    {33, op_seteditingmode}, {34, op_currenteditingmode}, {36, op_sendmessage},     {37, op_postmessage},
    {45, op_smartshell},     {46, op_smartshellstar},     {56, op_showalarmbutton}, {57, op_hidealarmbutton},
};

}  // namespace

GuiOpGroup Gui_SystemOps() { return {system_ops, static_cast<int>(std::size(system_ops))}; }
