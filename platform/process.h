// Starting a program with an argument vector (never through a shell),
// optionally reading its output through a pipe, waiting for it and killing
// it with its whole process group.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::platform {

struct ProcessOptions {
    bool capture_output = false;   // stdout and stderr into one pipe
    bool stdin_null = true;        // stdin from /dev/null
    std::string working_dir;       // empty: inherit
    // Extra environment entries "NAME=value" added to (or replacing in) ours.
    std::vector<std::string> extra_env;
    // A descriptor of ours the child gets as its descriptor 3 (-1: none);
    // ours may be close-on-exec, the child's copy is not.
    int pass_fd = -1;
};

class Process {
public:
    // Starts argv[0] (searched on PATH) in a new process group. Returns
    // std::nullopt with *error set when it cannot be started.
    static std::optional<Process> start(const std::vector<std::string>& argv,
                                        const ProcessOptions& options = {},
                                        std::string* error = nullptr);
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Kills a process still running, then reaps it.
    ~Process();

    pid_t pid() const { return pid_; }
    // Read end of the output pipe (-1 without capture_output). O_CLOEXEC.
    int output_fd() const { return out_fd_; }

    // Reads the output to its end (capture_output only).
    std::string read_all_output();
    // Waits for the end; returns the exit code, or 128 + signal number.
    int wait();
    // Waits at most `timeout`; std::nullopt when still running.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    bool running();
    // SIGKILL to the whole process group.
    void kill();

private:
    Process(pid_t pid, int out_fd) : pid_(pid), out_fd_(out_fd) {}
    void close_output();
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::optional<int> exit_code_;
};

// Runs argv to its end and returns {exit code, combined output}; a process
// that runs longer than `timeout` is killed and gets exit code -1.
struct RunResult {
    int exit_code;
    std::string output;
};
RunResult run_command(const std::vector<std::string>& argv,
                      std::chrono::milliseconds timeout = std::chrono::minutes(5),
                      const ProcessOptions& options = {});

// Starts argv[0] (searched on PATH) detached: in a session of its own and
// reaped by an intermediate child, so it outlives us and never becomes our
// zombie. The working folder is inherited when `folder` is empty. False
// when the program cannot be started; its exit is never seen.
bool start_detached(std::vector<std::string> argv, const std::string& folder = "");

}  // namespace pellix::platform
