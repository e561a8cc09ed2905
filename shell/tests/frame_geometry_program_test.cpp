// Where Scrivla's window opens on a 1600 x 1200 screen whose desktop keeps
// 40 pixels at the top and the bottom for its panels: within that work
// area, from the geometry it stored (taller than the screen, as a larger
// screen left it) and without one, so that the status and error bars at
// the window's bottom stay in sight.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/process.h"
#include "tests/program_kit/desktop.h"
#include "tests/program_kit/program_kit.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";

constexpr int kScreenWidth = 1600, kScreenHeight = 1200, kPanel = 40;

// An X server of the case's own with the screen's size, $DISPLAY naming
// it while the case runs.
class OwnScreen {
public:
    OwnScreen() {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        pellix::platform::ProcessOptions options;
        options.capture_output = true;
        options.pass_fd = ready[1];
        server_ = pellix::platform::Process::start(
            {"Xvfb", "-displayfd", "3", "-screen", "0",
             std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp",
             "-extension", "GLX", "-noreset"},
            options);
        close(ready[1]);
        // Xvfb writes its display's number once it takes clients.
        std::string number;
        char c = 0;
        while (server_ && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) return;
        const char* before = std::getenv("DISPLAY");
        before_ = before ? before : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        display_ = XOpenDisplay(nullptr);
    }
    ~OwnScreen() {
        if (display_) XCloseDisplay(display_);
        if (before_) setenv("DISPLAY", before_->c_str(), 1);
    }
    Display* display() const { return display_; }

    // What a desktop's window manager tells clients of its panels: the
    // work area (_NET_WORKAREA), announced through the hints it supports
    // and the window that shows a manager runs.
    void keep_panels() {
        const Window root = DefaultRootWindow(display_);
        const Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        const auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
        const auto set = [&](Window window, const char* name, Atom type, const void* data, int count) {
            XChangeProperty(display_, window, atom(name), type, 32, PropModeReplace,
                            static_cast<const unsigned char*>(data), count);
        };
        const long check_id[] = {static_cast<long>(check)};
        set(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, check_id, 1);
        set(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, check_id, 1);
        const long supported[] = {static_cast<long>(atom("_NET_SUPPORTING_WM_CHECK")),
                                  static_cast<long>(atom("_NET_WORKAREA")),
                                  static_cast<long>(atom("_NET_CURRENT_DESKTOP")),
                                  static_cast<long>(atom("_NET_NUMBER_OF_DESKTOPS"))};
        set(root, "_NET_SUPPORTED", XA_ATOM, supported, 4);
        const long one[] = {1}, zero[] = {0};
        set(root, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, one, 1);
        set(root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, zero, 1);
        const long work[] = {0, kPanel, kScreenWidth, kScreenHeight - 2 * kPanel};
        set(root, "_NET_WORKAREA", XA_CARDINAL, work, 4);
        XSync(display_, False);
    }

    // The window's place and size on the screen.
    XWindowAttributes where(const std::string& window) {
        XWindowAttributes attributes{};
        const Window id = std::stoul(window);
        XGetWindowAttributes(display_, id, &attributes);
        Window child = 0;
        XTranslateCoordinates(display_, id, DefaultRootWindow(display_), 0, 0, &attributes.x, &attributes.y, &child);
        return attributes;
    }

private:
    std::optional<pellix::platform::Process> server_;
    Display* display_ = nullptr;
    std::optional<std::string> before_;
};

void store_geometry(const std::string& lines) {
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Scrivla.conf") << lines;
}

class FrameOnScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameOnScreen, OpensWithinTheWorkArea) {
    OwnScreen screen;
    ASSERT_NE(screen.display(), nullptr) << "no Xvfb of the screen's size";
    screen.keep_panels();
    store_geometry(GetParam());

    std::string window, why;
    const auto shown = [&](pid_t pid) {
        window = pellix::testing::Desktop::Shown_Window_Of(pid, "Scrivla");
        return !window.empty();
    };
    // Its output tells why a start failed.
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    std::optional<pellix::platform::Process> scrivla =
        pellix::testing::Start_Program_Until({kScrivla}, options, shown, &why);
    ASSERT_TRUE(scrivla) << why;
    const XWindowAttributes frame = screen.where(window);
    scrivla->kill();
    EXPECT_GE(frame.y, kPanel);
    EXPECT_LE(frame.y + frame.height, kScreenHeight - kPanel) << "the window's bottom lies under the panel";
    EXPECT_GE(frame.x, 0);
    EXPECT_LE(frame.x + frame.width, kScreenWidth);
}

INSTANTIATE_TEST_SUITE_P(Geometries, FrameOnScreen,
                         ::testing::Values("[MainFrame]\nx=0\ny=0\nw=1400\nh=1500\nMax=0\n", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "StoredTallerThanTheScreen" : "Default");
                         });

}  // namespace
