// Where a context menu pops up, and the popping up itself.
#pragma once

#include <wx/gdicmn.h>

#include "shell/event_state.h"

class wxMenu;
class wxWindow;

// The screen point for a context menu placed against the anchor: side 1
// at its lower left corner, side 2 and 4 at its upper left, side 3 at its
// upper right; with no side, (mouse x, anchor bottom) when the mouse lies
// inside the anchor rectangle, else wxDefaultPosition (the mouse).
wxPoint Menu_PopupPoint(const CaretAnchor& anchor, const wxPoint& mouse);

// Shows menu modally over window at a point in the window's client
// coordinates (wxDefaultPosition: at the mouse).
using MenuPopup = void (*)(wxWindow* window, wxMenu* menu, const wxPoint& where);

// Replaces the toolkit's modal popup (tests record the call instead of
// waiting for a click); returns the one installed before.
MenuPopup Menu_SetPopup(MenuPopup popup);
MenuPopup Menu_Popup();
