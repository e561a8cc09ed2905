/*
 * Ticks a console session by hand and copies out its lines, so that a test needs no window.
 */
#include "shell/console/tests/session_fixture.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace console::testing_support {

bool TickUntil(ConsoleSession& session, const std::function<bool()>& done, double seconds,
               std::vector<ConsoleTick>* ticks) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is checked before the first tick, so one that already holds costs none.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ConsoleTick tick = session.Tick();
        if (ticks)
            ticks->push_back(tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<ShownLine> Shown(ConsoleSession& session) {
    // Held for the whole copy: index 0 is the newest line, so a line added midway would shift the
    // others.
    auto hold = session.Lock();
    LineStore& lines = session.Lines();
    std::vector<ShownLine> shown;
    for (int i = lines.LinesInUse() - 1; i >= 0; --i)
        shown.push_back({lines.Text(i), lines.StyleOf(i)});
    return shown;
}

std::string ShownText(ConsoleSession& session) {
    std::string text;
    for (const ShownLine& line : Shown(session))
        text += line.text + "\n";
    return text;
}

bool ProcessGone(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return true;
    char line[512] = {0};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // The process name in parentheses may itself contain ")", so the last one is sought; the state
    // letter stands two characters further on.
    const char* close = std::strrchr(line, ')');
    return !read || !close || close[2] == 'Z';
}

}  // namespace console::testing_support
