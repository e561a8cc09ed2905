/*
 * Chooses the screen point for a context menu from the caret anchor, and holds the replaceable
 * function that shows it.
 */
#include "shell/gui/menu_popup.h"

#include <wx/window.h>

namespace {

void toolkit_popup(wxWindow* window, wxMenu* menu, const wxPoint& where) { window->PopupMenu(menu, where); }

MenuPopup current_popup = toolkit_popup;

}  // namespace

wxPoint Menu_PopupPoint(const CaretAnchor& a, const wxPoint& mouse) {
    switch (a.side) {
    case 1: return wxPoint(a.left, a.bottom);
    case 2:
    case 4: return wxPoint(a.left, a.top);
    case 3: return wxPoint(a.right, a.top);
    default: break;
    }
    // The right and bottom edges lie outside: with x from 10 to 50, a mouse at 50 misses.
    if (mouse.x >= a.left && mouse.x < a.right && mouse.y >= a.top && mouse.y < a.bottom)
        return wxPoint(mouse.x, a.bottom);
    return wxDefaultPosition;
}

MenuPopup Menu_SetPopup(MenuPopup popup) {
    const MenuPopup before = current_popup;
    // Null selects the toolkit's popup, so current_popup can be called without a check.
    current_popup = popup ? popup : toolkit_popup;
    return before;
}

MenuPopup Menu_Popup() { return current_popup; }
