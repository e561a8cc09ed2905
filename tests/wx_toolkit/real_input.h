// Keys and clicks for windows a test program made in its own process, sent
// through the X server as a user's are: the window's top-level is raised
// and given the keyboard, the window takes the focus, and the key travels
// through the toolkit's native widgets and accelerator tables. A test that
// calls a command handler itself cannot see a key that never reaches it.
#pragma once

#include <string>
#include <vector>

#include "tests/program_kit/x_input.h"

class wxTextCtrl;
class wxWindow;

namespace pellix::testing {

// Raises `window`'s top level and gives `window` the keyboard; false
// (with the reason in *why) when it could not get the focus.
bool Focus_In(wxWindow* window, std::string* why);
// Focuses `window` and presses the key there; false (with the reason in
// *why) when there is no XTest or the window could not get the focus.
bool Press_Key_In(wxWindow* window, const std::string& keysym, unsigned modifiers, std::string* why);
// The key with its modifiers, all let go before the program handles any
// of them, as a quick hand does on a busy machine: what the program does
// must follow from the key's own events, not from how the keyboard stands
// when it gets round to them.
bool Press_Key_Quickly_In(wxWindow* window, const std::string& keysym, unsigned modifiers, std::string* why);
// The keys one after the other, as typed quickly: none is handled before
// the last has been sent (the program's events do not run in between).
bool Press_Keys_In(wxWindow* window, const std::vector<std::string>& keysyms, std::string* why);
// Types `text` (letters and digits, a key each) into the field and runs
// the program's events until the field holds it; false (with the reason
// in *why) when it does not.
bool Type_Into_Field(wxTextCtrl* field, const std::string& text, std::string* why);

// A key for the topmost window of the screen (a dialog of the toolkit's
// own, say, which has no window of the program's to focus), given the
// keyboard first; false without XTest.
bool Press_Key(const std::string& keysym, unsigned modifiers = kNoModifier);
// The windows the screen shows at its top level, popup menus too when
// asked; 0 without a display.
int Viewable_Top_Windows(bool with_popups = false);
// A key for whatever holds the keyboard (an open menu grabs it).
bool Press_Grabbed_Key(const std::string& keysym);

// Clicks `button` `count` times at (x, y) of `window`'s client area.
bool Click_In(wxWindow* window, int x, int y, int button, int count, std::string* why);

}  // namespace pellix::testing
