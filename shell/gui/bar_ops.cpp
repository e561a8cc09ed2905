/*
 * Shows, hides and changes control bars and their controls by slot number. Where it is accepted, a
 * negative slot stands for the running dialog; slots from STATUS_BAR_SLOTS up mean the frame's
 * status bar, and the rest are looked up among the control bars. Toolbars are panes of the frame's
 * layout manager, so a change first marks the pane and UpdateAuiManager then lays out the frame,
 * while dialog bars are shown and hidden directly. Tooltips and events go through the script, with
 * the control's id before the slot.
 */
#include "shell/gui/bar_ops.h"

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/ps_dialog.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"

namespace {

// The values of wxID_OK and wxID_CANCEL, so a search for script id 1 or 2 finds the toolkit's own
// buttons.
constexpr int OK_ID = 5100;
constexpr int CANCEL_ID = 5101;

void post_slot(const char* text, int slot, int kind) {
    Shell_Post(text, wxString::Format("#%d", slot).utf8_str().data(), kind);
}

// Null for an empty slot and for a dialog bar too; callers then treat the controls as ordinary
// child windows.
wxAuiToolBar* toolbar_of(int slot) {
    ControlBarSlot* s = ControlBar_Slot(slot);
    return s && s->kind != BAR_DIALOG ? dynamic_cast<wxAuiToolBar*>(s->window) : nullptr;
}

wxAuiPaneInfo* pane_of(wxWindow* window) {
    if (!App_MainFrame || !window) return nullptr;
    // GetPane answers an unmanaged window with an invalid pane rather than none, hence IsOk. The
    // pointer leads into the manager's own data, so changes through it count at the next layout.
    wxAuiPaneInfo& pane = App_MainFrame->Panes().GetPane(window);
    return pane.IsOk() ? &pane : nullptr;
}

void show_pane(wxWindow* window, bool show) {
    if (wxAuiPaneInfo* pane = pane_of(window)) pane->Show(show);
}

// Dialog bars take no part in the frame's layout, so they cause no update.
void update_if_auto(int slot) {
    if (ControlBars_AutoUpdate && (slot >= STATUS_BAR_SLOTS || toolbar_of(slot))) UpdateAuiManager();
}

void show_dialog_bar(int slot, wxWindow* window) {
    post_slot("INFO: Show+Raise Generic dialog ", slot, LKD_KIND_RUN);
    bool shown;
    if (auto* dialog = dynamic_cast<PSDialog*>(window)) {
        shown = ShowWithAdjust(dialog, true);
    } else {
        shown = window->Show();
        post_slot("ERROR: Can't access dialog class, use wxControl ..., ", slot, LKD_KIND_ERROR);
    }
    (void)shown;
    window->Raise();
    window->Refresh();
    if (!window->IsShown()) post_slot("ERROR: Control bar was not shown", slot, LKD_KIND_ERROR);
    // A frozen window does not repaint, so the bar could stay blank without the Thaw.
    if (window->IsFrozen()) {
        post_slot("ERROR: Control bar was frozen", slot, LKD_KIND_ERROR);
        window->Thaw();
    }
}

}  // namespace

int Bar_WindowId(int template_id) {
    if (template_id == 1) return OK_ID;
    if (template_id == 2) return CANCEL_ID;
    return template_id;
}

int Bar_ScriptId(int window_id) {
    if (window_id == OK_ID) return 1;
    if (window_id == CANCEL_ID) return 2;
    return window_id;
}

void ShowBar(int slot) {
    if (slot < 0) return;
    if (slot >= STATUS_BAR_SLOTS) {
        if (App_MainFrame && App_MainFrame->GetStatusBar()) {
            App_MainFrame->GetStatusBar()->Show();
            App_MainFrame->Layout();
        }
    } else {
        post_slot("INFO: ShowBar ... ", slot, LKD_KIND_RUN);
        ControlBarSlot* s = ControlBar_Slot(slot);
        if (!s->window) {
            post_slot("ERROR: Undefined control bar ", slot, LKD_KIND_ERROR);
            return;
        }
        if (s->kind != BAR_DIALOG) {
            Shell_Post("INFO: Show toolbar ... ", "", LKD_KIND_RUN);
            show_pane(s->window, true);
        } else {
            show_dialog_bar(slot, s->window);
        }
    }
    update_if_auto(slot);
}

void HideBar(int slot) {
    if (slot < 0) {
        // The running dialog is ended, not hidden: its ShowModal returns 1. One shown without a
        // modal loop has nothing to end and is left alone.
        if (RunningDialog && RunningDialog->IsModal()) RunningDialog->EndModal(1);
        return;
    }
    if (slot >= STATUS_BAR_SLOTS) {
        if (App_MainFrame && App_MainFrame->GetStatusBar()) {
            App_MainFrame->GetStatusBar()->Hide();
            App_MainFrame->Layout();
        }
    } else {
        ControlBarSlot* s = ControlBar_Slot(slot);
        if (!s->window) return;
        if (s->kind != BAR_DIALOG)
            show_pane(s->window, false);
        else
            s->window->Hide();
    }
    update_if_auto(slot);
}

void ToggleBar(int a, int b) {
    wxAuiToolBar* shown = toolbar_of(a);
    wxAuiToolBar* hidden = toolbar_of(b);
    // Both must be toolbars before either changes, so a failed call leaves the panes as they were.
    if (!shown || !hidden) {
        Shell_Post("ERROR: ToggleBar failed, because of undefined one of them", "", LKD_KIND_ERROR);
        return;
    }
    // Bars already as asked leave the frame's layout alone: laying it out
    // again paints every pane (some 30 ms).
    const wxAuiPaneInfo* to_show = pane_of(shown);
    const wxAuiPaneInfo* to_hide = pane_of(hidden);
    if (to_show && to_hide && to_show->IsShown() && !to_hide->IsShown()) return;
    const bool auto_update = ControlBars_AutoUpdate;
    ControlBars_AutoUpdate = false;
    show_pane(shown, true);
    show_pane(hidden, false);
    ControlBars_AutoUpdate = auto_update;
    // One layout after both changes swaps the bars in a single step; with automatic updates off it
    // is left to a later update.
    if (auto_update) UpdateAuiManager();
}

wxWindow* GetBarWindow(int slot) {
    if (slot < 0) return RunningDialog;
    ControlBarSlot* s = ControlBar_Slot(slot);
    return s ? s->window : nullptr;
}

wxWindow* FindBarControl(int slot, int id) {
    wxWindow* bar = GetBarWindow(slot);
    // Id 1 is looked up as window 5100; ids other than 1 and 2 go through unchanged. The search
    // covers nested children.
    return bar ? bar->FindWindow(Bar_WindowId(id)) : nullptr;
}

void SetBarFocus(int slot, int id) {
    if (slot < 0 || slot >= CONTROL_BAR_SLOTS) return;
    if (wxWindow* control = FindBarControl(slot, id)) control->SetFocus();
}

void ShowBarControl(int slot, int id, int show) {
    // A toolbar's tool is greyed here, not hidden, and its id goes in unmapped.
    if (wxAuiToolBar* toolbar = toolbar_of(slot)) return EnableToolbarTool(toolbar, id, show);
    if (wxWindow* control = FindBarControl(slot, id)) control->Show(show != 0);
}

void EnableBarControl(int slot, int id, int enable) {
    if (wxAuiToolBar* toolbar = toolbar_of(slot)) return EnableToolbarTool(toolbar, id, enable);
    if (wxWindow* control = FindBarControl(slot, id)) control->Enable(enable != 0);
}

void EnableToolbarTool(wxAuiToolBar* toolbar, int id, int enable) {
    toolbar->EnableTool(id, enable != 0);
    toolbar->Refresh();
}

void SetBarCheck(int slot, int id, int value) {
    wxWindow* control = FindBarControl(slot, id);
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        // With three states, 0 clears, 1 ticks and any other value, such as 2 or -1, gives the
        // undetermined state; with two, everything but 0 ticks.
        if (box->Is3State())
            box->Set3StateValue(value == 0 ? wxCHK_UNCHECKED : value == 1 ? wxCHK_CHECKED : wxCHK_UNDETERMINED);
        else
            box->SetValue(value != 0);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
        radio->SetValue(value != 0);
    }
}

// Reads back what SetBarCheck sets, with 2 for undetermined. A missing control gives 0, the same
// as an unticked one.
int GetBarCheck(int slot, int id) {
    wxWindow* control = FindBarControl(slot, id);
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        if (!box->Is3State()) return box->GetValue() ? 1 : 0;
        switch (box->Get3StateValue()) {
        case wxCHK_UNCHECKED: return 0;
        case wxCHK_CHECKED: return 1;
        default: return 2;
        }
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) return radio->GetValue() ? 1 : 0;
    return 0;
}

void UpdateBarToolTip(int slot, int id) {
    wxWindow* bar = GetBarWindow(slot);
    if (!bar) return;
    if (auto* dialog = dynamic_cast<PSDialog*>(bar); dialog && dialog->IsModal()) {
        DialogToolTip(dialog, nullptr, id);
        return;
    }
    const wxString tip = ControlBarTips(slot, id);
    // No tip from the script leaves the old tooltip in place instead of clearing it.
    if (tip.empty()) return;
    if (wxAuiToolBar* toolbar = toolbar_of(slot)) {
        toolbar->SetToolShortHelp(id, tip);
    } else if (wxWindow* control = bar->FindWindow(id)) {
        control->SetToolTip(tip);
    }
}

void UpdateBarToolTips(int slot) {
    ControlBarSlot* s = ControlBar_Slot(slot);
    if (!s || !s->window) return;
    for (wxWindow* child : s->window->GetChildren()) {
        const wxString tip = ControlBarTips(slot, child->GetId());
        if (!tip.empty()) child->SetToolTip(tip);
    }
}

int SendControlBarEvent(wxWindow* bar, int id) {
    const int slot = ControlBar_SlotOf(bar);
    if (slot < 0) return 0;
    return ScrEvent(nullptr, "ControlBar", 2, id, slot);
}

wxString ControlBarTips(int slot, int id) {
    // The depth is kept so that whatever the prolog leaves on the stack is dropped at the end.
    // Only a string on top, above that depth, counts as a tip.
    const int depth = PS_ocount;
    PS_push_int(id);
    PS_push_int(slot);
    PS_runstring_customdict("ControlBarTips");
    wxString tip;
    if (PS_ocount > depth && PS_typeof(PS_top()) == PS_STRING) {
        const PSObject& s = PS_top();
        tip = wxString::FromUTF8(s.value.string, std::min<uint32_t>(s.length, 255));
        // Label text may carry "&" to mark a shortcut letter: "&Open" becomes "Open".
        tip.Replace("&", "");
    }
    PS_ocount = depth;
    return tip;
}

int GetCustomInt(const char* name) {
    const PSKey key = PS_intern(name, 1);
    PSObject* value = nullptr;
    // The dictionary stack is searched first, so a definition there hides one of the same name in
    // customdict.
    if (PSDict* dict = PS_where(key))
        value = PS_lookup(dict, key);
    else if (PS_customdict)
        value = PS_lookup(PS_customdict, key);
    // A stored 0 and a missing name return alike; only the posted message tells them apart.
    if (!value) {
        Shell_Post("ERROR: No customdict key: ", name, LKD_KIND_WARNING);
        return 0;
    }
    if (PS_typeof(*value) != PS_INTEGER) {
        Shell_Post("ERROR: Non Integer type of customdict.", name, LKD_KIND_WARNING);
        return 0;
    }
    return value->value.integer;
}
