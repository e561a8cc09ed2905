// The X server a window test gets of its own (tests/isolate.sh) does not
// reset when its last client leaves. A reset drops what the clients set on
// the root window, and a program that connects while it runs is refused
// ("Unable to initialize GTK+"): a test that starts programs one after
// another, each the only client, met that on a loaded machine. The state
// of the root window shows whether a reset came between two connections.
// GoogleTest first: Xlib's macros (Bool, None) would rename its names.
#include <gtest/gtest.h>

#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const char kProperty[] = "PELLIX_KEPT_ACROSS_CLIENTS";

// Sets the property as the only client, and leaves.
bool set_as_only_client(const std::string& value) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom atom = XInternAtom(display, kProperty, False);
    XChangeProperty(display, DefaultRootWindow(display), atom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// The property as the next client finds it; empty when it is gone.
std::string read_as_next_client() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "no connection";
    std::string value;
    Atom atom = XInternAtom(display, kProperty, True);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (atom != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data)
        value.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return value;
}

TEST(OwnDisplay, KeepsItsStateWhenTheLastClientLeaves) {
    Display* probe = XOpenDisplay(nullptr);
    if (!probe)
        GTEST_SKIP() << "no X server here";
    // No connection of this process may stay open: the server would never
    // be left without clients.
    XCloseDisplay(probe);
    for (int round = 0; round < 3; ++round) {
        const std::string value = "round " + std::to_string(round);
        ASSERT_TRUE(set_as_only_client(value));
        EXPECT_EQ(read_as_next_client(), value) << "the server reset between two clients";
    }
}

}  // namespace
