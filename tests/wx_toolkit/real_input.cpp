#include "tests/wx_toolkit/real_input.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <X11/Xlib.h>

namespace pellix::testing {

namespace {

XInput& Input()
{
    static XInput input;
    return input;
}

// Without a window manager nobody gives a top-level the keyboard; raising
// it asks for the focus itself. A window manager whose focus follows the
// pointer (twm) gives it to the window under the pointer.
bool Bring_Forward(wxWindow* window, std::string* why)
{
    if (!Input().ok()) {
        *why = "no X display with the XTest extension";
        return false;
    }
    auto* top = static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    const wxRect screen = top->GetScreenRect();
    Input().move(screen.x + screen.width / 2, screen.y + screen.height / 2);
    top->Raise();
    // A window raised before the server has mapped it (a dialog that has
    // just opened) does not get the focus: it asks again now and then.
    int waits = 0;
    const auto active = [top, &waits] {
        if (top->IsShownOnScreen() && top->IsActive()) return true;
        if (++waits % 40 == 0) top->Raise();
        return false;
    };
    if (!Run_Wx_Events_Until(active, 20)) {
        *why = "the window's frame never became active";
        return false;
    }
    return true;
}

}  // namespace

// The window, or the child it gives the focus to, has the keyboard.
bool Focus_In(wxWindow* window, std::string* why)
{
    if (!Bring_Forward(window, why)) return false;
    window->SetFocus();
    const auto focused = [window] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == window) return true;
        return false;
    };
    if (!Run_Wx_Events_Until(focused, 20)) {
        *why = "the window never took the focus";
        return false;
    }
    return true;
}

bool Press_Key_In(wxWindow* window, const std::string& keysym, unsigned modifiers, std::string* why)
{
    if (!Focus_In(window, why)) return false;
    if (modifiers == kNoModifier) {
        Input().key(keysym);
        return true;
    }
    // A hand lets go of Alt or Control only after the program has taken
    // the key: a widget that asks the keyboard's state while it handles
    // the key must find them still held. The round trip on the program's
    // own connection brings every event the server made before it.
    Input().hold(modifiers, true);
    Input().key(keysym);
    XSync(static_cast<Display*>(wxGetDisplay()), False);
    wxTheApp->Yield(true);
    Input().hold(modifiers, false);
    return true;
}

bool Press_Key_Quickly_In(wxWindow* window, const std::string& keysym, unsigned modifiers, std::string* why)
{
    if (!Focus_In(window, why)) return false;
    Input().key(keysym, modifiers);
    return true;
}

bool Press_Keys_In(wxWindow* window, const std::vector<std::string>& keysyms, std::string* why)
{
    if (!Focus_In(window, why)) return false;
    for (const std::string& keysym : keysyms) Input().key(keysym);
    return true;
}

bool Type_Into_Field(wxTextCtrl* field, const std::string& text, std::string* why)
{
    std::vector<std::string> keys;
    for (const char letter : text) keys.emplace_back(1, letter);
    if (!Press_Keys_In(field, keys, why)) return false;
    if (Run_Wx_Events_Until([&] { return field->GetValue().utf8_string() == text; }, 30)) return true;
    if (why) *why = "the field holds \"" + field->GetValue().utf8_string() + "\", not \"" + text + "\"";
    return false;
}

bool Press_Key(const std::string& keysym, unsigned modifiers)
{
    if (!Input().ok() || !Input().focus_top_window()) return false;
    Input().key(keysym, modifiers);
    return true;
}

int Viewable_Top_Windows(bool with_popups) { return Input().ok() ? Input().viewable_top_windows(with_popups) : 0; }

bool Press_Grabbed_Key(const std::string& keysym)
{
    if (!Input().ok()) return false;
    Input().key(keysym);
    return true;
}

bool Click_In(wxWindow* window, int x, int y, int button, int count, std::string* why)
{
    if (!Bring_Forward(window, why)) return false;
    const wxPoint at = window->ClientToScreen(wxPoint(x, y));
    Input().click(at.x, at.y, button, count);
    return true;
}

}  // namespace pellix::testing
