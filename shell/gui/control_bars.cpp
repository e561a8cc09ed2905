/*
 * Keeps a table of script bars, each slot pairing a template copy with its window. SetControlBar
 * replaces both: it hides a bar in use, takes the new kind from the template, builds the window
 * and shows it again. Before the frame is shown a dialog bar exists as bytes alone, until
 * CreateControlBars builds it. A destroy handler on each window clears the pointers to it.
 */
#include "shell/gui/control_bars.h"

#include <wx/window.h>

#include "lokadis/lokadis.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/dialog_template.h"
#include "shell/gui/ps_dialog.h"
#include "shell/gui/toolbar_builder.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

PSDialog* RunningDialog = nullptr;
bool ControlBars_AutoUpdate = true;

namespace {

ControlBarSlot slots[CONTROL_BAR_SLOTS];

bool frame_shown() { return App_MainFrame && App_MainFrame->IsShown(); }

// The kind the template asks for. A toolbar template may carry two old
// placement hints; they are taken and cleared in the slot's copy (never in
// the script's string).
int take_kind(std::vector<uint8_t>& bytes) {
    uint32_t style = DlgTemplate_Style(bytes.data(), bytes.size());
    // Without WS_CHILD the template is a dialog, and its style bits stay untouched.
    if (!(style & dlg_style::WS_CHILD)) return BAR_DIALOG;
    int kind = BAR_TOOLBAR;
    if (style & dlg_style::WS_GROUP) {
        Shell_Post("WARNING: ", "Force Bar Adjustment by WS_GROUP", LKD_KIND_PLAIN);
        kind = BAR_TOOLBAR_BOTTOM;
        style &= ~dlg_style::WS_GROUP;
    }
    if (style & dlg_style::DS_LOCALEDIT) {
        Shell_Post("WARNING: ", "Force Bar Alignment by DS_LOCALEDIT", LKD_KIND_PLAIN);
        style &= ~dlg_style::DS_LOCALEDIT;
    }
    // Written back before the toolbar is built, so its builder does not see the two hints.
    DlgTemplate_SetStyle(bytes.data(), bytes.size(), style);
    return kind;
}

// A bar destroyed with the frame leaves its slot.
void forget_on_destroy(wxWindow* window) {
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child controls climb to this window as well and must not clear its
        // slot.
        if (event.GetEventObject() != window) return;
        // Goes by pointer, not slot number, so a bar already replaced does not clear its
        // successor.
        for (ControlBarSlot& s : slots)
            if (s.window == window) s.window = nullptr;
        if (RunningDialog == window) RunningDialog = nullptr;
    });
}

void create_dialog_bar(int slot) {
    ControlBarSlot& s = slots[slot];
    s.window = new PSDialog(nullptr, s.bytes.data(), s.bytes.size(), PS_make_null(), PS_make_null());
    forget_on_destroy(s.window);
    UpdateBarToolTips(slot);
}

}  // namespace

ControlBarSlot* ControlBar_Slot(int slot) {
    return slot >= 0 && slot < CONTROL_BAR_SLOTS ? &slots[slot] : nullptr;
}

int ControlBar_SlotOf(const wxWindow* window) {
    // Empty slots hold null, so a null window would otherwise match the first of them.
    if (!window) return -1;
    for (int i = 0; i < CONTROL_BAR_SLOTS; ++i)
        if (slots[i].window == window) return i;
    return -1;
}

void ControlBars_Reset() {
    for (ControlBarSlot& s : slots) s = ControlBarSlot{};
}

void SetControlBar(int slot, const uint8_t* bytes, size_t size) {
    ControlBarSlot* s = ControlBar_Slot(slot);
    if (!s) return;
    // Automatic updates are off while a used slot is hidden and shown, then return to the caller's
    // setting, so the panes are laid out once at the end.
    const bool auto_update = ControlBars_AutoUpdate;
    // A template still waiting for its window counts as use. A slot filled for the first time is
    // not shown here.
    const bool in_use = s->window || !s->bytes.empty();
    if (in_use) {
        ControlBars_AutoUpdate = false;
        // Must run while the slot still describes the old bar.
        HideBar(slot);
    }
    s->bytes.assign(bytes, bytes + size);
    wxWindow* old = s->window;
    const int old_kind = s->kind;
    // Cleared before the old window goes, so its destroy handler finds nothing of its own in this
    // slot.
    s->window = nullptr;
    s->kind = take_kind(s->bytes);
    if (s->kind != BAR_DIALOG) {
        // A dialog bar of the slot before goes; a toolbar is replaced in
        // its pane.
        if (old && old_kind == BAR_DIALOG) old->Destroy();
        s->window = wxCreateToolbarIndirect(nullptr, old_kind != BAR_DIALOG ? old : nullptr, s->bytes.data(),
                                            s->bytes.size(), slot, s->kind == BAR_TOOLBAR_BOTTOM);
        if (s->window) forget_on_destroy(s->window);
    } else {
        if (old) {
            // The pane manager must let go of a toolbar before it is destroyed.
            if (old_kind != BAR_DIALOG) DetachToolbar(old);
            old->Destroy();
        }
        // Otherwise the bytes wait for CreateControlBars.
        if (frame_shown()) create_dialog_bar(slot);
    }
    if (in_use) ShowBar(slot);
    ControlBars_AutoUpdate = auto_update;
    if (in_use && auto_update) UpdateAuiManager();
}

void CreateControlBars() {
    // The window test makes repeated calls harmless to bars that exist.
    for (int i = 0; i < CONTROL_BAR_SLOTS; ++i)
        if (!slots[i].bytes.empty() && slots[i].kind == BAR_DIALOG && !slots[i].window) create_dialog_bar(i);
}

void UpdateAuiManager() {
    if (App_MainFrame) App_MainFrame->Panes().Update();
}
