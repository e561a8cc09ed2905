// A source whose TeX loops for ever, opened from the command line: its
// first typesetting is the looping one, and the cancel window shows for it
// all the same; a click on it, through the X server as a user's, stops
// TeX and the window goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/author_session.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "tests/program_kit/x_input.h"
#include "build_paths.h"

// Last: Xlib's macros would change the names of the headers above.
#include <X11/Xlib.h>

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

struct Shown {
    bool found = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// A window listed may be gone when it is looked at (the cancel window
// closing): the look finds nothing there, and the test goes on.
int window_gone(Display*, XErrorEvent*) { return 0; }

// The screen's window of that title, if it shows.
Shown window_titled(const char* title) {
    Shown shown;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shown;
    const XErrorHandler before = XSetErrorHandler(window_gone);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !shown.found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display, children[i], &name) && name && std::strcmp(name, title) == 0 &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                shown = {true, attributes.x, attributes.y, attributes.width, attributes.height};
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    XSetErrorHandler(before);
    return shown;
}

const char* const kCancelTitle = "TeX is hanging. Click here to resume it.";

TEST(ScrivlaCancelWindow, StopsTheLoopingFirstTypesettingOfASourceOpenedOnTheCommandLine) {
    const std::string source = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/loop.tex";
    Write_File(source, "\\documentclass{article}\n\\begin{document}\nLoop.\n\\def\\x{\\x}\\x\n\\end{document}\n");
    pellix::testing::XInput input;
    ASSERT_TRUE(input.ok()) << "no X display with XTest";
    pellix::platform::ProcessOptions options;
    options.working_dir = std::getenv("PELLIX_TEST_ROOT");
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::string why;
    std::optional<pellix::platform::Process> scrivla = pellix::testing::Start_Program_Until(
        {kScrivla, source}, options, [] { return window_titled(kCancelTitle).found; }, &why);
    ASSERT_TRUE(scrivla) << "the cancel window never showed: " << why << "\n" << pellix::testing::Recent_Messages(40);
    const Shown cancel = window_titled(kCancelTitle);
    input.click(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
    EXPECT_TRUE(pellix::testing::Wait_Until([] { return pellix::testing::Posted("CancelWindow: LBUTTON Down"); }));
    // TeX stopped: the window goes once the run has ended.
    EXPECT_TRUE(pellix::testing::Wait_Until([] { return !window_titled(kCancelTitle).found; }))
        << pellix::testing::Recent_Messages(40);
}

}  // namespace
