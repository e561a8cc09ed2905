// A dialog of the script, built from a dialog template with real toolkit
// controls. With a handler procedure it is a modal script dialog (the
// operators "dialog" and "dialog*"), whose handler gets the script id of
// every control event; without one it is a modeless dialog bar of a
// control-bar slot, whose events reach the prolog as "ControlBar".
// Templates with the popup style and no caption are popup panels: they
// open next to the clicked tool and close when they lose activation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

#include "ps/exec.h"
#include "ps/object.h"

struct PSDict;

class wxBookCtrlBase;
class wxTreeEvent;
struct DlgTemplateItem;

class PSDialog : public wxDialog {
public:
    // parent none: the main frame.
    PSDialog(wxWindow* parent, const uint8_t* bytes, size_t size, const PSObject& handler,
             const PSObject& tooltips);

    bool IsScriptDialog() const;
    bool IsPopup() const { return popup_; }
    const PSObject& ToolTips() const { return tooltips_; }
    // The text of a "Static" item with an id of 1001..2000, or none.
    const wxString* Label(int id) const;
    // Dialog units in pixels.
    int ToPixelsX(int units) const { return units * x_base_ / 4; }
    int ToPixelsY(int units) const { return units * y_base_ / 8; }

    // The dialog procedure for a control event with the script's id.
    void ControlBar(int id);

    // The dictionaries "dialog*" runs its handler calls with (none: the
    // stack as it is).
    std::vector<PSDict*> saved_dicts;

private:
    void BaseUnits(const wxFont& font);
    void BuildItems(const std::vector<DlgTemplateItem>& items);
    void MakeControl(const DlgTemplateItem& item, wxWindow* parent, int dx, int dy);
    void Place();

    void OnCommand(wxCommandEvent& event);
    void OnComboBox(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnTreeSelected(wxTreeEvent& event);
    void OnTreeActivate(wxTreeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    PSObject handler_;
    PSObject tooltips_;
    int x_base_ = 8;
    int y_base_ = 16;
    bool popup_ = false;
    bool has_ok_ = false;
    bool has_cancel_ = false;
    bool group_mark_ = false;
    // Copies of the texts, which the script may free by restore.
    std::vector<std::pair<int, wxString>> labels_;
    wxBookCtrlBase* notebook_ = nullptr;
    wxWindow* page_ = nullptr;
    int page_x_ = 0, page_y_ = 0;
};

// The modal run behind "dialog" (save_dicts false) and "dialog*" (true):
// 1 after OK or when the script hides the running dialog, 0 after Cancel.
int RunDialog(const PSObject& handler, const uint8_t* bytes, size_t size, const PSObject& tooltips,
              bool save_dicts);

// The execution frame the handlers of the running modal dialog are called
// below: that of the operator that runs it.
PSExecFrame* Dialog_HandlerFrame();
void Dialog_SetHandlerFrame(PSExecFrame* frame);

// Asks the dialog's tooltip generator for one control (control none: the
// one with the script id).
void DialogToolTip(PSDialog* dialog, wxWindow* control, int id);

// Places a popup panel next to the caret anchor (the clicked tool) or the
// mouse, inside the main frame.
wxPoint Adjust_Panel(wxWindow* panel);
bool ShowWithAdjust(PSDialog* dialog, bool show);
