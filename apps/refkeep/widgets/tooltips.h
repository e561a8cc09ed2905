// Tooltips whose texts the dialog supplies when the pointer reaches a
// control, so they follow what the control shows at that moment (a field
// row's tip changes with its field). Plain static texts get none.
#pragma once

#include <wx/window.h>

#include <functional>
#include <string>

using TooltipText = std::function<std::string(wxWindow* child)>;

// Gives every child of `dialog` that is not a wxStaticText a tooltip
// asked from `text` each time the pointer enters it.
void AddToolTips(wxWindow* dialog, TooltipText text);
// Takes the tooltips of AddToolTips away again.
void RemoveToolTips(wxWindow* dialog);
