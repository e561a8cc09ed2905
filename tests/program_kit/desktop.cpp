/*
 * Runs twm on the test's display and works on windows by calling xdotool and xprop, one process
 * for each request. Start checks for the display and the tools and hands back a Desktop that holds
 * the window manager's process. The other methods are static and keep no state: a window id found
 * by process and title is passed on to the methods that read its state, minimise it or send it
 * keys.
 */
#include "tests/program_kit/desktop.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace pellix::testing {

namespace {

using namespace std::chrono_literals;

// A nonzero exit becomes nullopt, which covers a tool that failed as well as an xdotool search
// that found nothing.
std::optional<std::string> run_tool(const std::vector<std::string>& argv) {
    platform::ProcessOptions options;
    options.capture_output = true;
    const platform::RunResult r = platform::run_command(argv, 60s, options);
    if (r.exit_code != 0) return std::nullopt;
    return r.output;
}

}  // namespace

std::optional<Desktop> Desktop::Start(const std::string& folder, std::string* why) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        *why = "no X display";
        return std::nullopt;
    }
    if (access("/usr/bin/twm", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/xprop", X_OK) != 0) {
        *why = "twm, xdotool or xprop is not installed";
        return std::nullopt;
    }
    // New windows are placed at once (twm's default lets the user place
    // them with the mouse, holding the server meanwhile).
    const std::string config = folder + "/twmrc";
    // The stream closes with this statement, so the settings are complete on disk before twm reads
    // them.
    std::ofstream(config) << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n";
    // Its complaints about fonts go to a pipe nobody reads: they are few.
    platform::ProcessOptions options;
    options.capture_output = true;
    // This starts twm but does not wait until it manages windows, so State_Of can still give ""
    // for a while afterwards.
    std::optional<platform::Process> manager = platform::Process::start({"/usr/bin/twm", "-f", config}, options, why);
    if (!manager) return std::nullopt;
    return Desktop(std::move(*manager));
}

namespace {

std::string first_window(std::vector<std::string> search, pid_t pid, const std::string& title) {
    // The callers pass --all, which makes xdotool ask for both the process and the title;
    // otherwise a window matching either one would do.
    search.insert(search.end(), {"--pid", std::to_string(pid), "--name", title});
    const std::optional<std::string> found = run_tool(search);
    if (!found) return "";
    std::istringstream ids(*found);
    std::string id;
    // xdotool prints one id per line and the first is taken; empty output leaves "".
    ids >> id;
    return id;
}

}  // namespace

std::string Desktop::Window_Of(pid_t pid, const std::string& title) {
    return first_window({"xdotool", "search", "--all"}, pid, title);
}

std::string Desktop::Shown_Window_Of(pid_t pid, const std::string& title) {
    return first_window({"xdotool", "search", "--all", "--onlyvisible"}, pid, title);
}

std::string Desktop::State_Of(const std::string& window) {
    const std::optional<std::string> props = run_tool({"xprop", "-id", window, "WM_STATE"});
    if (!props) return "";
    // xprop prints a line such as "window state: Iconic", from which the word after the key is
    // returned. A window without the property has no such line and gives "".
    const std::string key = "window state: ";
    const size_t at = props->find(key);
    if (at == std::string::npos) return "";
    std::istringstream rest(props->substr(at + key.size()));
    std::string state;
    rest >> state;
    return state;
}

bool Desktop::Minimise(const std::string& window) { return run_tool({"xdotool", "windowminimize", window}).has_value(); }

bool Desktop::Press(const std::string& window, const std::vector<std::string>& keys) {
    // --sync waits until the window has the focus, so the first key can't go to another window.
    if (!run_tool({"xdotool", "windowfocus", "--sync", window})) return false;
    for (const std::string& key : keys) {
        // "text:a b" is typed as "a b", while "ctrl+s" is pressed as a key. A failure stops the
        // loop, with the keys before it already delivered.
        const bool text = key.starts_with("text:");
        if (!run_tool({"xdotool", text ? "type" : "key", "--delay", "50", text ? key.substr(5) : key})) return false;
    }
    return true;
}

}  // namespace pellix::testing
