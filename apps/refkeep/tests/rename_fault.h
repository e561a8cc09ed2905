// Runs a piece of work in a child process in which every rename fails or
// kills the process: the fault that stops a save at the one step that puts
// its new file in place (a disk error there, or the program killed there).
// The system call filter makes the fault happen at exactly that step,
// whatever the timing.
#pragma once

#include <functional>

enum class RenameFault { kFails, kKills };

// The child's wait status; `work`'s result is its exit code.
int RunWithRenameFault(RenameFault fault, const std::function<int()>& work);
