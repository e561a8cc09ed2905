// Keys and clicks as a user gives them: through the X server's XTest
// extension, so that they reach a program the way a keyboard's and a
// mouse's do, through the toolkit's own handling (focus, native widgets,
// accelerator tables) rather than straight into a handler.
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

namespace pellix::testing {

// Modifier keys held while a key is pressed, combined with |.
enum KeyModifier : unsigned { kNoModifier = 0, kControl = 1, kAlt = 2, kShift = 4 };

class XInput {
public:
    // The display of $DISPLAY; ok() is false without one or without XTest.
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool ok() const { return display_ != nullptr; }

    // Moves the pointer to (x, y) of the screen and clicks `button`
    // (1 left, 3 right) there `count` times.
    void click(int x, int y, int button = 1, int count = 1);
    // Moves the pointer to (x, y) of the screen.
    void move(int x, int y);
    // One key by its X keysym name ("x", "Return", "End"), with the
    // modifiers held; returns the monotonic time in ns just before the press
    // went to the server.
    int64_t key(const std::string& keysym, unsigned modifiers = kNoModifier);
    // Presses (down) or lets go of the modifier keys.
    void hold(unsigned modifiers, bool down);
    // Text typed a character at a time, Shift held for the characters
    // that need it (ASCII only).
    void type(const std::string& text);
    // The windows the screen shows at its top level (a dialog that opens
    // adds one, whichever toolkit made it), with popups (menus, which no
    // window manager handles) when asked.
    int viewable_top_windows(bool with_popups = false);
    // Gives the keyboard to the topmost of them, as a window manager gives
    // it to a window that opens; false when there is none.
    bool focus_top_window();
    // Opens a small window of the test's own, as another program's would
    // be, and gives it the keyboard: the programs under test lose the
    // focus. Returns the window for close_window.
    unsigned long focus_other_window();
    // Gives the keyboard back to `window` when something else has taken
    // it: a toolkit presenting a box it just mapped sets the focus itself,
    // and on a busy machine that can come after the test's own request.
    void keep_focus(unsigned long window);
    void close_window(unsigned long window);

private:
    _XDisplay* display_ = nullptr;
};

// Nanoseconds of the monotonic clock.
int64_t Monotonic_Ns();

}  // namespace pellix::testing
