// Keys and clicks as a user gives them: through the X server's XTest
// extension, so they reach the program the way a keyboard's do.
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

class XInput {
public:
    // The display of $DISPLAY; ok() is false without one or without XTest.
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool ok() const { return display_ != nullptr; }

    void click(int x, int y);
    // One key by its X keysym name ("x", "End", "Tab"), with Control held
    // when ctrl; returns the monotonic time in ns just before the press
    // went to the server.
    int64_t key(const std::string& keysym, bool ctrl = false);

private:
    _XDisplay* display_ = nullptr;
};

// Nanoseconds of the monotonic clock the program's record uses.
int64_t Monotonic_Ns();
