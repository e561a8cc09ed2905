/*
 * Sends synthetic pointer and key events to the X server over one connection that the object opens
 * and closes. A failed open or a server without XTest leaves the display null, and the senders use
 * it unchecked, so ok() must hold before a click or key. Both senders end in XSync, which returns
 * once the server has processed the queued requests.
 */
#include "x_input.h"

#include <time.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

int64_t Monotonic_Ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

XInput::XInput() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XInput::~XInput() {
    if (display_) XCloseDisplay(display_);
}

void XInput::click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

int64_t XInput::key(const std::string& keysym, bool ctrl) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    if (ctrl) XTestFakeKeyEvent(display_, control, True, CurrentTime);
    // Read after the keysym lookups, so their cost stays out of the caller's interval.
    const int64_t pressed = Monotonic_Ns();
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (ctrl) XTestFakeKeyEvent(display_, control, False, CurrentTime);
    XSync(display_, False);
    return pressed;
}
