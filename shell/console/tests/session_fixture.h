// Drives a console session from a test as the window's timer would.
#pragma once

#include "shell/console/console_session.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace console::testing_support {

// Ticks every 10 ms until `done` holds or `seconds` passed; every tick's
// result is kept in *ticks when given.
bool TickUntil(ConsoleSession& session, const std::function<bool()>& done, double seconds = 120,
               std::vector<ConsoleTick>* ticks = nullptr);

// The lines in use, oldest first, with their styles.
struct ShownLine {
    std::string text;
    int style;
};
std::vector<ShownLine> Shown(ConsoleSession& session);
std::string ShownText(ConsoleSession& session);

// Whether a process is gone (or only a zombie).
bool ProcessGone(pid_t pid);

}  // namespace console::testing_support
