/*
 * Builds a toolkit dialog from a binary template and turns its control events into calls of a
 * script procedure or of the prolog's ControlBar event. The event methods bound in the constructor
 * end in PSDialog::ControlBar, which takes script ids, runs the script first and then closes the
 * dialog on OK or Cancel. RunDialog drives a modal run: it sets RunningDialog, makes a first call
 * with id 0, asks for tooltips, shows the dialog and puts the former RunningDialog back, so runs
 * can nest. Script code runs below handler_frame, which has to be set beforehand.
 */
#include "shell/gui/ps_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/treectrl.h>

#include "lokadis/lokadis.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "shell/event_state.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/dialog_template.h"
#include "shell/gui/gui_text.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"

namespace {

// Script ids, as ControlBar takes them; the toolkit's own wxID_OK and wxID_CANCEL have other
// values.
constexpr int CANCEL = 2;
constexpr int OK = 1;
constexpr long CAPTION_STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
constexpr long POPUP_STYLE = wxBORDER_THEME;
// A longer stack is not saved by RunDialog, and the handler then runs on the stack as it is.
constexpr size_t MAX_DICTS_SAVED = 8;
constexpr int MAX_LOCAL_DICTS = 16;
constexpr size_t MAX_TOOLTIP = 255;

// The execution frame handler calls hang below: that of the "dialog"
// operator that runs the dialog.
PSExecFrame* handler_frame = nullptr;

// Runs fn with the dialog's saved dictionaries as the dictionary stack.
template <typename Fn>
void with_dictionaries(const std::vector<PSDict*>& saved, Fn fn) {
    // Two or fewer entries, which includes the empty list of a plain "dialog", leave the current
    // stack in use.
    if (saved.size() <= 2) return fn();
    if (PS_dictcount > MAX_LOCAL_DICTS) {
        Shell_Post("WARNING: ", "Local Stack is too large to save", LKD_KIND_RUN);
        std::copy(saved.begin(), saved.end(), PS_dictstack);
        PS_dictcount = static_cast<int>(saved.size());
        PS_DictStackChanged();
        return fn();
    }
    // The copy has to be taken before the stack is overwritten. Putting back both entries and
    // count also drops whatever fn left on the dictionary stack, and PS_DictStackChanged follows
    // each exchange.
    const std::vector<PSDict*> local(PS_dictstack, PS_dictstack + PS_dictcount);
    std::copy(saved.begin(), saved.end(), PS_dictstack);
    PS_dictcount = static_cast<int>(saved.size());
    PS_DictStackChanged();
    fn();
    std::copy(local.begin(), local.end(), PS_dictstack);
    PS_dictcount = static_cast<int>(local.size());
    PS_DictStackChanged();
}

}  // namespace

// A missing or broken template still gives a dialog: it is empty, and the hidden Cancel button
// further down is added to it. The order matters, since title, style and font come from the
// header, the window must exist before it can be measured, and the base units must be known before
// any template coordinate is converted.
PSDialog::PSDialog(wxWindow* parent, const uint8_t* bytes, size_t size, const PSObject& handler,
                   const PSObject& tooltips)
    : handler_(handler), tooltips_(tooltips) {
    if (!parent) parent = App_MainFrame;
    wxFont font(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    DlgTemplate t;
    std::string error;
    if (!bytes || size == 0) {
        Shell_Post("ERROR: Empty dialog template", "", LKD_KIND_END);
    } else if (!DlgTemplate_Parse(bytes, size, &t, &error)) {
        Gui_Post("ERROR: Broken dialog template: ", wxString::FromUTF8(error), LKD_KIND_ERROR);
        // Drops what the parser may have filled in before it failed, so that no half-read items
        // are built.
        t = DlgTemplate{};
    }
    const DlgTemplateHeader& h = t.header;
    const wxString title = wxString::FromUTF8(DlgTemplate_Utf8(h.title.substr(0, 63)));
    Gui_Post("INFO: PSDialog: ",
         wxString::Format("'%s': x=%d, y=%d, cx=%d, cy=%d", title, h.x, h.y, h.cx, h.cy), LKD_KIND_RUN);
    // Without a usable size the default of 10 points stays, and the template's typeface is then
    // ignored as well.
    if (h.has_font && h.point_size != 0x7FFF && h.point_size > 0) {
        font.SetPointSize(h.point_size);
        if (!h.typeface.empty()) font.SetFaceName(wxString::FromUTF8(DlgTemplate_Utf8(h.typeface)));
    }
    long style = CAPTION_STYLE;
    // WS_CAPTION covers more than one bit, so the whole mask is compared; a border bit alone is no
    // caption.
    const bool full_caption = (h.style & dlg_style::WS_CAPTION) == dlg_style::WS_CAPTION;
    if ((h.style & dlg_style::WS_POPUP) && !full_caption && !(h.style & dlg_style::DS_CENTER)) {
        popup_ = true;
        style = POPUP_STYLE;
    }
    // The window is created only here because the title and the style have to be known at
    // creation.
    Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style);
    SetFont(font);
    // Needs the created window for its device context and its probe button; ToPixelsX and
    // ToPixelsY give default-based results before this call.
    BaseUnits(font);
    wxPoint position(ToPixelsX(h.x), ToPixelsY(h.y));
    if (parent) position = parent->ClientToScreen(position);
    SetPosition(popup_ ? Adjust_Panel(this) : position);
    const wxSize client(ToPixelsX(h.cx), ToPixelsY(h.cy));
    SetClientSize(client);
    BuildItems(t.items);
    if (!has_ok_ && !has_cancel_) {
        Shell_Post("WARNING: Dialog has no any OK/Cancel buttons", "", LKD_KIND_WARNING);
        // Escape and the close box end the dialog as Cancel would; the
        // button is there for the toolkit's own Escape handling.
        auto* hidden = new wxButton(this, wxID_CANCEL, "Hidden Cancel", wxPoint(client.x, client.y), wxSize(1, 1));
        hidden->Hide();
    }
    SetEscapeId(wxID_CANCEL);
    Place();
    // Bound after the controls are built, so that events raised while they are filled do not reach
    // the script.
    Bind(wxEVT_BUTTON, &PSDialog::OnCommand, this);
    Bind(wxEVT_CHECKBOX, &PSDialog::OnCommand, this);
    Bind(wxEVT_RADIOBUTTON, &PSDialog::OnCommand, this);
    Bind(wxEVT_LISTBOX, &PSDialog::OnCommand, this);
    Bind(wxEVT_TEXT, &PSDialog::OnCommand, this);
    Bind(wxEVT_MENU, &PSDialog::OnCommand, this);
    Bind(wxEVT_COMBOBOX, &PSDialog::OnComboBox, this);
    Bind(wxEVT_CHOICE, &PSDialog::OnComboBox, this);
    Bind(wxEVT_ACTIVATE, &PSDialog::OnActivate, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &PSDialog::OnTreeSelected, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &PSDialog::OnTreeActivate, this);
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &PSDialog::OnTreeActivate, this);
    Bind(wxEVT_CHAR_HOOK, &PSDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &PSDialog::OnCloseWindow, this);
}

bool PSDialog::IsScriptDialog() const { return PS_is_procedure(handler_); }

// The first entry with the id wins. The pointer leads into labels_ and holds only as long as that
// list is unchanged.
const wxString* PSDialog::Label(int id) const {
    for (const auto& [label_id, text] : labels_)
        if (label_id == id) return &text;
    return nullptr;
}

// GTK's controls are taller than the old system's for the same text, so
// the vertical unit is raised until a push button of the usual 14 units
// is as tall as the toolkit draws one.
void PSDialog::BaseUnits(const wxFont& font) {
    wxClientDC dc(this);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(DLG_UNIT_ALPHABET);
    // The average letter width: the extent of the alphabet over its 52 letters, rounded down.
    x_base_ = extent.x / 52;
    y_base_ = extent.y;
    if (x_base_ < 1 || y_base_ < 1) {
        Shell_Post("WARNING: PSDialog: ", "adjust base unit to some defaults", LKD_KIND_WARNING);
        x_base_ = 8;
        y_base_ = 16;
    }
    auto* probe = new wxButton(this, wxID_ANY, "Mg");
    const int button_height = probe->GetBestSize().y;
    probe->Destroy();
    // Rounded up, so that 14 units are never shorter than the button. For a button of 34 pixels,
    // (272 + 13) / 14 gives 20, and 14 units become 14 * 20 / 8 = 35 pixels; rounding down would
    // give 19 and only 33 pixels.
    y_base_ = std::max(y_base_, (button_height * 8 + 13) / 14);
    Gui_Post("INFO: PSDialog: ", wxString::Format("xBase = %d, yBase=%d", x_base_, y_base_), LKD_KIND_RUN);
}

void PSDialog::Place() {
    wxWindow* parent = GetParent();
    // A popup panel already has its place from Adjust_Panel.
    if (popup_) return;
    if (GetTitle().empty() && parent) {
        CentreOnParent();
        return;
    }
    // GetFromWindow gives a negative value when the window is on no display; the first display is
    // taken then.
    const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this)))).GetGeometry();
    wxRect r = GetRect();
    // Bottom and right are corrected before top and left, so a dialog larger than the screen keeps
    // its upper left corner in view. With the screen's bottom at 767 and a height of 900, y first
    // becomes -133 and then 0.
    if (r.GetBottom() > screen.GetBottom()) r.y = screen.GetBottom() - r.height;
    if (r.y < 0) r.y = 0;
    if (r.GetRight() > screen.GetRight()) r.x = screen.GetRight() - r.width;
    if (r.x < 0) r.x = 0;
    SetPosition(r.GetPosition());
}

// The script runs while the dialog is still open, so it can read the controls on OK. A failing
// handler is reported but does not keep OK or Cancel from closing the dialog. Id 0, the opening
// call of RunDialog, closes nothing.
void PSDialog::ControlBar(int id) {
    with_dictionaries(saved_dicts, [&] {
        if (IsScriptDialog()) {
            Shell_Post("INFO: ", "DlgProc...", LKD_KIND_PLAIN);
            PS_push_int(id);
            if (const int32_t error = PS_execobject(handler_, handler_frame)) {
                PS_handleerror(error);
                Shell_Post("ERROR: ", "Dialog handler execution failed.", LKD_KIND_ERROR);
            }
        } else {
            Shell_Post("INFO: ", "ControlBar...", LKD_KIND_PLAIN);
            const int slot = ControlBar_SlotOf(this);
            if (slot < 0) {
                Shell_Post("ERROR: ", "ControlBar - VOID...", LKD_KIND_END);
            } else {
                // The bar is the running dialog only for the length of the event. The former one
                // is put back because a bar's event can arrive while another dialog is running.
                PSDialog* before = RunningDialog;
                RunningDialog = this;
                ScrEvent(nullptr, "ControlBar", 2, id, slot);
                RunningDialog = before;
            }
        }
    });
    if (id != OK && id != CANCEL) return;
    // A modal dialog ends its loop with 1 or 0, which RunDialog returns. A modeless bar is only
    // hidden, so it keeps its controls and can be shown again.
    if (IsModal())
        EndModal(id == OK ? 1 : 0);
    else
        Hide();
}

void PSDialog::OnCommand(wxCommandEvent& event) {
    const int id = event.GetId();
    Gui_Post("INFO: Dialog Handler: ", wxString::Format("ID=%d", id), LKD_KIND_RUN);
    // These numbers mean OK and Cancel to ControlBar; a window id that happens to equal one of
    // them must not close the dialog. Other ids pass through Bar_ScriptId first.
    if (id == OK || id == CANCEL) {
        Gui_Post("WARNING: Ignoring imposible ID = ", wxString::Format("%d", id), LKD_KIND_WARNING);
        event.Skip();
        return;
    }
    ControlBar(Bar_ScriptId(id));
}

void PSDialog::OnComboBox(wxCommandEvent& event) {
    Gui_Post("INFO: Dialog ComboBox Handler: ", wxString::Format("ID=%d", event.GetId()), LKD_KIND_RUN);
    // Ids up to 2 are dropped here without the warning that OnCommand would post.
    if (event.GetId() > CANCEL) OnCommand(event);
}

void PSDialog::OnActivate(wxActivateEvent& event) {
    Shell_Post("INFO: PSDialog::OnActivate", "", LKD_KIND_END);
    event.Skip();
    // CallAfter puts the call off until the activation event has been dealt with, since the
    // handler runs script code and the panel is hidden at its end.
    if (popup_ && !event.GetActive()) {
        // Seen by the script as Cancel, which hides the panel.
        CallAfter([this] { ControlBar(CANCEL); });
    }
}

void PSDialog::OnTreeSelected(wxTreeEvent& event) {
    Gui_Post("INFO: PSDialog::OnTreeSelected Handler: ", wxString::Format("ID=%d", event.GetId()), LKD_KIND_RUN);
    ControlBar(Bar_ScriptId(event.GetId()));
}

void PSDialog::OnTreeActivate(wxTreeEvent& event) {
    Gui_Post("INFO: PSDialog::OnTreeActivate Handler: ", wxString::Format("ID=%d", event.GetId()), LKD_KIND_RUN);
    auto* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
    // The state is switched before the handler runs, so the script finds the new one. State 0
    // becomes 1, and any other state becomes 0.
    if (tree && event.GetItem().IsOk())
        tree->SetItemState(event.GetItem(), tree->GetItemState(event.GetItem()) == 0 ? 1 : 0);
    ControlBar(Bar_ScriptId(event.GetId()));
}

// Escape ends a dialog as its Cancel does, also one without a Cancel
// button.
void PSDialog::OnCharHook(wxKeyEvent& event) {
    // The hook sees a key before the focused control does; without Skip no text could be typed
    // into the dialog.
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    ControlBar(CANCEL);
}

void PSDialog::OnCloseWindow(wxCloseEvent& event) {
    // A visible dialog is closed by way of Cancel, so the script hears of it, and the event goes
    // no further. A hidden one is left to the toolkit's own close handling.
    if (IsModal() || IsShown()) {
        ControlBar(CANCEL);
        return;
    }
    event.Skip();
}

// ---- Modal runs --------------------------------------------------------

int RunDialog(const PSObject& handler, const uint8_t* bytes, size_t size, const PSObject& tooltips,
              bool save_dicts) {
    // Stays empty when the stack is too long or one dictionary is refused; the dialog is run all
    // the same, without a saved stack.
    std::vector<PSDict*> saved;
    if (save_dicts) {
        bool usable = PS_dictcount <= static_cast<int>(MAX_DICTS_SAVED);
        if (!usable) Shell_Post("ERROR: ", "dialog* will not save too long dictionary stack.", LKD_KIND_PLAIN);
        for (int i = 0; usable && i < PS_dictcount; ++i) {
            // Bare pointers are kept for the whole run, so only dictionaries of save level 0 are
            // taken. A single other one rejects the entire stack.
            if (PS_dictstack[i]->save_level != 0) {
                Gui_Post("ERROR: dialog*: invalid dictionary ", wxString::Format("[%d]", i), LKD_KIND_PLAIN);
                usable = false;
            }
        }
        if (usable) saved.assign(PS_dictstack, PS_dictstack + PS_dictcount);
    }
    // The template is copied: the handler may change or free the string.
    const std::vector<uint8_t> copy(bytes, bytes + size);
    PSDialog* before = RunningDialog;
    auto* dialog = new PSDialog(nullptr, copy.data(), copy.size(), handler, tooltips);
    dialog->saved_dicts = saved;
    RunningDialog = dialog;
    // Called before the dialog is visible, so the handler can fill the controls first;
    // RunningDialog and saved_dicts must be set by then.
    dialog->ControlBar(0);
    for (wxWindow* child : dialog->GetChildren()) DialogToolTip(dialog, child, child->GetId());
    const int result = dialog->ShowModal();
    dialog->Destroy();
    RunningDialog = before;
    return result == 1 ? 1 : 0;
}

PSExecFrame* Dialog_HandlerFrame() { return handler_frame; }
void Dialog_SetHandlerFrame(PSExecFrame* frame) { handler_frame = frame; }

void DialogToolTip(PSDialog* dialog, wxWindow* control, int id) {
    if (!PS_is_procedure(dialog->ToolTips())) return;
    // A given control decides the id, and the argument is then ignored.
    if (control)
        id = Bar_ScriptId(control->GetId());
    else
        control = dialog->FindWindow(Bar_WindowId(id));
    if (!control) return;
    // Taken before the id is pushed: the generator has to consume the id and leave one string,
    // which makes depth + 1. The reset at the end drops the result, or what a failed call left
    // behind.
    const int depth = PS_ocount;
    PS_push_int(id);
    const int32_t error = PS_execobject(dialog->ToolTips(), handler_frame);
    if (error) {
        PS_handleerror(error);
        Shell_Post("ERROR: ", "Dialog tooltip generator failed.", LKD_KIND_ERROR);
    } else if (PS_ocount != depth + 1 || PS_typeof(PS_top()) != PS_STRING) {
        Shell_Post("ERROR: ", "Invalid result of tooltip generator.", LKD_KIND_ERROR);
    } else {
        const PSObject& s = PS_top();
        // The text is copied out before the operand stack is reset. It is cut to 255 characters
        // before the ampersands go, so the tip shown can be shorter.
        wxString tip = wxString::FromUTF8(s.value.string, s.length).Left(MAX_TOOLTIP);
        tip.Replace("&", "");
        control->SetToolTip(tip);
    }
    PS_ocount = depth;
}

// ---- Popup placement ---------------------------------------------------

wxPoint Adjust_Panel(wxWindow* panel) {
    Shell_Post("INFO: ", "Adjust_Panel();", LKD_KIND_RUN);
    wxPoint p = wxGetMousePosition();
    // Without a main frame the display's client area is the limit.
    const wxRect r = App_MainFrame ? App_MainFrame->GetRect() : wxGetClientDisplayRect();
    const CaretAnchor& a = Shell_Events.anchor;
    const wxSize w = panel->GetSize();
    switch (a.side) {
    // Sides 1 to 4 put the panel below, above, right and left of the anchor.
    case 1: p = wxPoint(a.left, a.bottom); break;
    case 2: p = wxPoint(a.left, a.top - w.y); break;
    case 3: p = wxPoint(a.right, a.top); break;
    case 4: p = wxPoint(a.left - w.x, a.top); break;
    default:
        // With no side given the panel opens at the mouse, or just below the anchor when the mouse
        // is over it, so that the tool stays uncovered.
        if (a.left <= p.x && p.x <= a.right && a.top <= p.y && p.y <= a.bottom) p.y = a.bottom;
        return p;
    }
    // Only the direction along the anchor's edge is corrected, by aligning the panel's far edge
    // with the anchor's. With a frame from 0 to 999, an anchor from 900 to 930 on side 1 and a
    // panel 200 wide, 1100 is past the frame, so x becomes 730 and the panel ends at 930.
    if ((a.side == 3 || a.side == 4) && r.y + r.height - 1 < w.y + p.y) p.y = a.bottom - w.y;
    if ((a.side == 1 || a.side == 2) && r.x + r.width - 1 < w.x + p.x) p.x = a.right - w.x;
    return p;
}

bool ShowWithAdjust(PSDialog* dialog, bool show) {
    Shell_Post("INFO: ", "ShowWithAdjust(...);", LKD_KIND_RUN);
    // The anchor may have changed since the panel was last shown, so it is placed anew before each
    // showing.
    if (show && dialog->IsPopup()) dialog->Move(Adjust_Panel(dialog));
    return dialog->Show(show);
}
