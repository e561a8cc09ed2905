// A desktop for tests of windows: a window manager (twm) on the test's X
// display, so that a program's window can be minimised and restored as a
// user does it, and the window manager's own record of each window's state
// (WM_STATE) tells whether it is minimised.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/process.h"

namespace pellix::testing {

class Desktop {
public:
    // The window manager started, or nullopt with the reason in *why
    // (twm not installed, no display).
    static std::optional<Desktop> Start(const std::string& folder, std::string* why);

    // The top-level window of process `pid` whose title holds `title`
    // (an X window id), or "" when it has none.
    static std::string Window_Of(pid_t pid, const std::string& title);
    // The same among the windows shown now (a toolkit keeps unshown
    // top-levels of the same title).
    static std::string Shown_Window_Of(pid_t pid, const std::string& title);
    // "Normal", "Iconic", or "" while no window manager has taken the window.
    static std::string State_Of(const std::string& window);
    // Asks the window manager to minimise the window.
    static bool Minimise(const std::string& window);
    // Gives the window the keyboard focus and presses keys there, as a
    // user does (xdotool key names: "ctrl+s", "Return"; a "text:" prefix
    // types the rest as text). Neither needs a window manager.
    static bool Press(const std::string& window, const std::vector<std::string>& keys);

private:
    explicit Desktop(platform::Process manager) : manager_(std::move(manager)) {}
    platform::Process manager_;
};

}  // namespace pellix::testing
