// Texts of the controls of control bars and dialogs, and of the status
// bar's fields (slots 64 and above), through the script's code mappings
// (see gui_mappings.h): the input mapping for texts going to a control,
// the output mapping for texts read back.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "ps/exec.h"

class wxTreeCtrl;

// text is length bytes, or with wide length UTF-16 units.
void AddBarText(int slot, int id, const char* text, int length, int wide);
void SetBarText(int slot, int id, const char* text, int length, int wide);
// Writes the text into buffer (size bytes, or with wide size UTF-16
// units); returns how much of the text it took.
int GetBarText(int slot, int id, char* buffer, int size, int wide);
// Runs procedure for every item of a tree control, depth first, with the
// item's path on the stack; the procedure's error, or 0.
int32_t BarTextForAll(int slot, int id, const PSObject& procedure, PSExecFrame* frame);

// The script's text in the toolkit's form, through the input mapping.
wxString Bar_InputText(const char* text, int length, int wide);

// The selected item's path: the texts from the top down joined by '>'.
wxString TreeItemPath(wxTreeCtrl* tree);
