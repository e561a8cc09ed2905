// The main frame, its panes and the facts about the system that the
// script asks for.
#include <wx/gdicmn.h>

#include "editor/psedit_state.h"
#include "lokadis/lokadis.h"
#include "ps/names.h"
#include "shell/dde_server.h"
#include "shell/event_state.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_mappings.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_params.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/ps_dialog.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

namespace {

// The slot number scripts give for the running dialog.
constexpr int RUNNING_DIALOG = -2;

// title which setwindowtitle -
int32_t op_setwindowtitle(const GuiCall& c) {
    if (const int32_t error = c.need({GUI_TEXT, PS_INTEGER})) return c.fail(error);
    const wxString title = Gui_TextOf(c.at(1));
    const int which = c.integer(0);
    c.pop(2);
    if (which != RUNNING_DIALOG) {
        if (App_MainFrame) App_MainFrame->SetTitle(title);
    } else if (RunningDialog) {
        RunningDialog->SetTitle(title);
    }
    return 0;
}

PSObject mapping_string(uint16_t* mapping) {
    PSObject s = PS_make(static_cast<uint8_t>(PS_UNICODESTRING | PS_GLOBAL), GUI_MAPPING_ELEMENTS);
    s.value.unicode = mapping;
    return s;
}

// - guimappings output input: the tables themselves, so that what the
// script writes into them takes effect at once.
int32_t op_guimappings(const GuiCall&) {
    PS_push(mapping_string(Gui_OutputMapping()));
    PS_push(mapping_string(Gui_InputMapping()));
    return 0;
}

// - displaydensity x y: screen pixels per inch.
int32_t op_displaydensity(const GuiCall&) {
    const wxSize ppi = wxGetDisplayPPI();
    PS_push_int(ppi.x);
    PS_push_int(ppi.y);
    return 0;
}

// - Parent-Window 0, - Document-Window 0: windows this program has not.
int32_t op_parentwindow(const GuiCall&) {
    Shell_Post("ERROR: ", "PArent-Window returns NULL", LKD_KIND_PLAIN);
    PS_push_int(0);
    return 0;
}
int32_t op_documentwindow(const GuiCall&) {
    Shell_Post("ERROR: ", "Document-Window returns NULL", LKD_KIND_PLAIN);
    PS_push_int(0);
    return 0;
}

// - Main-Window handle
int32_t op_mainwindow(const GuiCall&) {
    PS_push_int(App_MainFrame ? static_cast<int32_t>(App_MainFrame->Handle()) : 0);
    return 0;
}

// - resetperspective -
int32_t op_resetperspective(const GuiCall&) {
    if (App_MainFrame) App_MainFrame->ResetPerspective();
    return 0;
}

// bool pane showpanel -
int32_t op_showpanel(const GuiCall& c) {
    if (const int32_t error = c.need({PS_BOOLEAN, GUI_TEXT})) return c.fail(error);
    const bool show = c.boolean(1);
    const wxString pane = Gui_TextOf(c.at(0));
    c.pop(2);
    if (App_MainFrame) ShowPane(App_MainFrame, pane.utf8_str().data(), show ? 1 : 0);
    return 0;
}

// pane|toolbar isshownpanel bool
int32_t op_isshownpanel(const GuiCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    wxString pane;
    if (c.type(0) == PS_INTEGER)
        pane = wxString::Format("toolbar_%d", c.integer(0));
    else if (const int32_t error = c.need({GUI_TEXT}))
        return c.fail(error);
    else
        pane = Gui_TextOf(c.at(0));
    c.pop(1);
    PS_push_bool(App_MainFrame ? IsPaneShown(App_MainFrame, pane.utf8_str().data()) != 0 : true);
    return 0;
}

// - screensize width height: the main frame's client area.
int32_t op_screensize(const GuiCall&) {
    const wxSize size = App_MainFrame ? App_MainFrame->GetClientSize() : wxSize(0, 0);
    PS_push_int(size.x);
    PS_push_int(size.y);
    return 0;
}

// - selectvisiblesourcewindow -: the text view the user sees becomes the
// one the editor's operators work on (none when no source is open), and
// takes the keyboard back from the bar button that was clicked: the next
// keys and Ctrl+S go to the source.
int32_t op_selectvisiblesourcewindow(const GuiCall&) {
    Viewport* view = App_MainFrame ? App_MainFrame->CurrentSourceView() : nullptr;
    Shell_Events.current_view = view;
    PSEdit_SetCurrentView(view);
    if (view) App_MainFrame->FocusSourcePage();
    return 0;
}

// - IPC-Service-Name name
int32_t op_ipcservicename(const GuiCall&) {
    PS_push_string(DDE_ServiceName(), 0);
    return 0;
}

// - systemtype /Win32: the system the prologs were written for, which
// they test to choose their key and path conventions.
int32_t op_systemtype(const GuiCall&) {
    PS_push(PS_make_name(Gui_Win32Name, false));
    return 0;
}

const GuiOp window_ops[] = {
    {26, op_setwindowtitle},   {29, op_guimappings}, {35, op_displaydensity}, {38, op_parentwindow},
    {39, op_mainwindow},       {40, op_documentwindow}, {44, op_resetperspective}, {47, op_showpanel},
    {48, op_isshownpanel},     {50, op_screensize},  {51, op_selectvisiblesourcewindow},
    {54, op_ipcservicename},   {58, op_systemtype},
};

}  // namespace

GuiOpGroup Gui_WindowOps() { return {window_ops, static_cast<int>(std::size(window_ops))}; }
