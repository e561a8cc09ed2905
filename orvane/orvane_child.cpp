/*
 * Starts a child process and gathers its output in one loop that also watches two flags and a
 * clock. Each turn waits briefly, for output while that is open and for the exit after it, then
 * looks for a reason to kill the child. The exit code is taken only once the output has ended, so
 * a finished run has its whole output.
 */
#include "orvane/orvane_child.h"

#include <poll.h>
#include <cerrno>
#include <unistd.h>

#include <chrono>

#include "platform/process.h"

namespace orvane {

namespace {

// How often a raised flag is looked at while the child runs quietly.
constexpr int CHILD_POLL_MS = 20;

// Reads what is there; false at the end of the output.
bool drain(int fd, std::string* output, int wait_ms)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout or failed poll counts as still open, so the caller gets to check its flags.
    if (poll(&p, 1, wait_ms) <= 0)
        return true;
    char chunk[8192];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
        output->append(chunk, static_cast<size_t>(n));
        return true;
    }
    // A read broken off by a signal is tried again; end of file and other errors end the output.
    return n < 0 && errno == EINTR;
}

}  // namespace

ChildResult Run_Child(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& extra_env, ChildControl* control,
                      int time_limit_ms)
{
    ChildResult result;
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    options.extra_env = extra_env;
    std::string error;
    auto child = pellix::platform::Process::start(argv, options, &error);
    if (!child) {
        // The end stays NotStarted and the exit code -1.
        result.output = error;
        return result;
    }
    auto started = std::chrono::steady_clock::now();
    bool open = true;
    while (true) {
        if (open)
            open = drain(child->output_fd(), &result.output, CHILD_POLL_MS);
        else if (auto code = child->wait_for(std::chrono::milliseconds(CHILD_POLL_MS))) {
            result.exit_code = *code;
            result.end = ChildEnd::Finished;
            return result;
        }
        // Finished stands for "no cut" here. Stop wins over interrupt, which then stays raised.
        ChildEnd cut = ChildEnd::Finished;
        if (control->stop.exchange(false))
            cut = ChildEnd::Stopped;
        else if (control->interrupt.exchange(false))
            cut = ChildEnd::Interrupted;
        else if (time_limit_ms > 0 &&
                 std::chrono::steady_clock::now() - started > std::chrono::milliseconds(time_limit_ms))
            cut = ChildEnd::TimedOut;
        if (cut != ChildEnd::Finished) {
            child->kill();
            result.exit_code = child->wait();
            result.end = cut;
            return result;
        }
    }
}

}  // namespace orvane
