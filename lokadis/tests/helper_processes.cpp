/*
 * Starts the test helper and lkdtool with the given arguments and reads their text output.
 * start_helper leaves the process running so that a test can talk to it or kill it, with read_line
 * as the way to wait for its first report, while run_lkdtool returns only when the tool has ended
 * or its 120 seconds are up.
 */
#include "helper_processes.h"

#include <poll.h>
#include <sstream>
#include <unistd.h>
#include "build_paths.h"

namespace lokadis::testing {

std::optional<pellix::platform::Process> start_helper(const std::vector<std::string>& args) {
    std::vector<std::string> argv{LKD_STORE_HELPER};
    argv.insert(argv.end(), args.begin(), args.end());
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    return pellix::platform::Process::start(argv, options);
}

std::string read_line(pellix::platform::Process& process, std::chrono::milliseconds timeout) {
    std::string line;
    // The deadline is fixed once, so the timeout covers the whole line and does not start again
    // with each byte.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.empty() || line.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{process.output_fd(), POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return {};
        // Reading single bytes leaves whatever follows the newline in the pipe for a later call.
        char c;
        if (read(process.output_fd(), &c, 1) != 1)
            return {};
        line += c;
    }
    return line;
}

pellix::platform::RunResult run_lkdtool(const std::vector<std::string>& args,
                                        const std::vector<std::string>& extra_env) {
    std::vector<std::string> argv{LKD_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    pellix::platform::ProcessOptions options;
    options.extra_env = extra_env;
    return pellix::platform::run_command(argv, std::chrono::seconds(120), options);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace lokadis::testing
