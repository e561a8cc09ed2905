// Running the TeX Live engine as a child and waiting for it while the
// program may ask, from another thread, to interrupt or stop it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace orvane {

enum class ChildEnd { Finished, NotStarted, Interrupted, Stopped, TimedOut };

struct ChildResult {
    ChildEnd end = ChildEnd::NotStarted;
    int exit_code = -1;
    std::string output;     // terminal output (stdout and stderr)
};

// Flags another thread may raise while a child runs; each is cleared by
// the run that obeys it.
struct ChildControl {
    std::atomic<bool> interrupt{false};
    std::atomic<bool> stop{false};
};

// Runs argv in `folder` with the extra environment entries. A raised flag
// or `time_limit_ms` (> 0) kills the child's process group.
ChildResult Run_Child(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& extra_env, ChildControl* control,
                      int time_limit_ms);

}  // namespace orvane
