// What the GUI operators and the preview do to control bars and their
// controls. A slot outside the ranges, a slot without a bar, or a control
// that is not there makes an operation do nothing. Controls are addressed
// by their template id; 1 and 2 stand for the OK and Cancel controls.
#pragma once

#include <wx/string.h>

class wxWindow;
class wxAuiToolBar;

void ShowBar(int slot);
void HideBar(int slot);
// Shows the toolbar of slot a and hides that of slot b.
void ToggleBar(int a, int b);

// The bar's window (slot < 0: the running dialog), or none.
wxWindow* GetBarWindow(int slot);
// The control with the template id in the bar, or none.
wxWindow* FindBarControl(int slot, int id);

void SetBarFocus(int slot, int id);
void ShowBarControl(int slot, int id, int show);
void EnableBarControl(int slot, int id, int enable);
void SetBarCheck(int slot, int id, int value);
int GetBarCheck(int slot, int id);

void UpdateBarToolTip(int slot, int id);
// Every direct child of the slot's bar gets the script's tooltip for it.
void UpdateBarToolTips(int slot);

// The script event "ControlBar" for a control of a slot's bar.
int SendControlBarEvent(wxWindow* bar, int id);

// The tooltip the prolog's "ControlBarTips" gives for a control; empty
// when it gives none.
wxString ControlBarTips(int slot, int id);

// An integer the script keeps under name (dictionary stack, else
// customdict); 0 with an error message when missing or not an integer.
int GetCustomInt(const char* name);

void EnableToolbarTool(wxAuiToolBar* toolbar, int id, int enable);

// Template ids and window ids: 1 and 2 are the toolkit's OK and Cancel.
int Bar_WindowId(int template_id);
int Bar_ScriptId(int window_id);
