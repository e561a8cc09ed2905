#include "shell/pswin/shell_command.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/command_line.h"
#include "platform/event_pump.h"
#include "platform/program_start.h"
#include "ps/message.h"

namespace {

// A program name that opens a quote and never closes it is taken to the
// end of the line, as CreateProcess took it; the prolog hears of it.
void check_quotes(const std::string& command) {
    const size_t start = command.find_first_not_of(" \t");
    if (start != std::string::npos && command[start] == '"' && command.find('"', start + 1) == std::string::npos)
        PS_Message("ERROR malformed command: ", command.c_str());
}

}  // namespace

int32_t Shell_Command(const std::string& command, int flags) {
    check_quotes(command);
    const std::vector<std::string> argv = pellix::platform::split_command_line(command);
    PS_Message("Running: ", argv.empty() ? "" : argv[0].c_str());
    PS_Message("CmdLine: ", command.c_str());
    const pid_t pid = pellix::platform::start_program(argv);
    if (pid < 0) {
        PS_Message("ERROR: Can't start program: ", std::strerror(-pid));
        return pid;
    }
    if (flags & SHELL_WAIT) pellix::platform::wait_program(pid, pellix::platform::pump_events);
    else pellix::platform::release_program(pid);
    return pid;
}
