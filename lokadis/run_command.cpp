/*
 * Cuts a command line into a program and its argument text, starts the program with its output
 * captured, and watches it under one deadline. The time is spent in two stages: reading output
 * until it ends, then waiting for the exit with whatever is left. A run that uses up its time in
 * either stage is killed, marked as timed out, and still returns the output read so far.
 */
#include "lokadis/run_command.h"

#include "lokadis/internal_log.h"
#include "platform/command_line.h"
#include "platform/process.h"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace lokadis {
namespace {

// The program's output up to its end, or up to the deadline (timed_out set).
std::string read_until(pellix::platform::Process& process, std::chrono::steady_clock::time_point deadline,
                       bool& timed_out) {
    std::string output;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            return output;
        }
        pollfd fd{process.output_fd(), POLLIN, 0};
        // One turn waits at most 1000 ms, which keeps the count within poll's int whatever the
        // timeout; the loop then works out the time left afresh. With 2500 ms left and a silent
        // program the turns last about 1000, 1000 and 500 ms.
        int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            return output;
        if (ready <= 0)
            continue;
        ssize_t n = read(process.output_fd(), buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return output;
    }
}

}  // namespace

CommandRun RunCommand(const std::string& line, std::chrono::milliseconds timeout) {
    CommandRun run;
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return run;
    std::size_t end;
    std::string program;
    if (line[start] == '"') {
        end = line.find('"', start + 1);
        if (end == std::string::npos) {
            LKDLog("ERROR malformed command: ", line.c_str());
            return run;
        }
        program = line.substr(start + 1, end - start - 1);
        ++end;
    } else {
        // Without a later blank the search gives npos, and min turns that into the line's size.
        // For "make -k x" end is 4, so the program is "make" and the arguments are "-k x".
        end = std::min(line.find_first_of(" \t", start), line.size());
        program = line.substr(start, end - start);
    }
    std::string arguments = line.substr(std::min(line.find_first_not_of(" \t", end), line.size()));
    LKDLog("Running: ", program.c_str());
    LKDLog("CmdLine+: ", line.c_str());
    LKDLog("CmdLine*: ", arguments.c_str());

    // Only the arguments are split; the program goes in front as one word, so a quoted path with
    // blanks stays whole.
    std::vector<std::string> argv = pellix::platform::split_command_line(arguments);
    argv.insert(argv.begin(), program);
    pellix::platform::ProcessOptions options;
    options.stdin_null = true;
    options.capture_output = true;
    std::string error;
    std::optional<pellix::platform::Process> process = pellix::platform::Process::start(argv, options, &error);
    if (!process) {
        LKDLog("ERROR: ", error.c_str());
        return run;
    }
    run.started = true;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    run.output = read_until(*process, deadline, run.timed_out);
    // A program that closed its output may still run: it gets the rest of
    // its time.
    if (!run.timed_out) {
        // The clock may have passed the deadline since the last read, so a negative rest is raised
        // to 0.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (std::optional<int> code = process->wait_for(std::max(left, std::chrono::milliseconds(0)))) {
            run.exit_code = *code;
            return run;
        }
        run.timed_out = true;
    }
    {
        process->kill();
        LKDLog("ERROR: killed after its time ran out: ", line.c_str());
    }
    run.exit_code = process->wait();
    return run;
}

std::string command_line_of(const std::string& program, const std::string& arguments) {
    return "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
}

}  // namespace lokadis
