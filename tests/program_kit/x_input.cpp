#include "tests/program_kit/x_input.h"

#include <time.h>

#include <vector>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace pellix::testing {

int64_t Monotonic_Ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

XInput::XInput()
{
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XInput::~XInput()
{
    if (display_) XCloseDisplay(display_);
}

void XInput::move(int x, int y)
{
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

void XInput::click(int x, int y, int button, int count)
{
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    // The server spaces the clicks of a double click a little, as a hand
    // does: toolkits that track a gesture see presses of one instant as one.
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, button, True, i == 0 ? CurrentTime : 40);
        XTestFakeButtonEvent(display_, button, False, 20);
    }
    XSync(display_, False);
}

void XInput::hold(unsigned modifiers, bool down)
{
    const struct {
        KeyModifier modifier;
        KeySym sym;
    } held[] = {{kControl, XK_Control_L}, {kAlt, XK_Alt_L}, {kShift, XK_Shift_L}};
    for (const auto& h : held)
        if (modifiers & h.modifier) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, h.sym), down, CurrentTime);
    XSync(display_, False);
}

int64_t XInput::key(const std::string& keysym, unsigned modifiers)
{
    hold(modifiers, true);
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    const int64_t pressed = Monotonic_Ns();
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    hold(modifiers, false);
    return pressed;
}

void XInput::type(const std::string& text)
{
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (char c : text) {
        // The keysyms of printable ASCII are the characters' codes.
        const KeySym sym = c == '\n' ? XK_Return : static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (code == 0) continue;
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    XSync(display_, False);
}

namespace {

// A window listed may be gone when it is asked about or given the focus
// (a box that closes meanwhile): the request fails with BadWindow, which
// Xlib's own handler answers by ending the test. Such a window is simply
// not there.
class WindowsMayGo {
public:
    explicit WindowsMayGo(Display* display) : display_(display)
    {
        XSync(display_, False);
        kept_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~WindowsMayGo()
    {
        XSync(display_, False);
        XSetErrorHandler(kept_);
    }

private:
    Display* display_;
    XErrorHandler kept_;
};

// The root's children that the screen shows, bottom to top.
std::vector<Window> viewable_children(Display* display, bool with_popups = false)
{
    const WindowsMayGo guard(display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> viewable;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return viewable;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            (with_popups || !attributes.override_redirect))
            viewable.push_back(children[i]);
    }
    if (children) XFree(children);
    return viewable;
}

}  // namespace

int XInput::viewable_top_windows(bool with_popups)
{
    return static_cast<int>(viewable_children(display_, with_popups).size());
}

bool XInput::focus_top_window()
{
    const std::vector<Window> viewable = viewable_children(display_);
    if (viewable.empty()) return false;
    const WindowsMayGo guard(display_);
    XSetInputFocus(display_, viewable.back(), RevertToParent, CurrentTime);
    return true;
}

unsigned long XInput::focus_other_window()
{
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
    XSelectInput(display_, window, StructureNotifyMask);
    XMapWindow(display_, window);
    // The keyboard can be given to a window only once it shows.
    XEvent event;
    do
        XWindowEvent(display_, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    return window;
}

void XInput::keep_focus(unsigned long window)
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    if (focused == window) return;
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

void XInput::close_window(unsigned long window)
{
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

}  // namespace pellix::testing
