#include "apps/fetchy/launch_setup.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "platform/command_line.h"
#include "platform/process.h"

namespace fetchy {
namespace {

constexpr const char* kLaunchError = "Launch of SETUP Error:";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string SetupUpdateCommand(const std::string& setup_path) {
    // A quote would end the quoted path early and make the rest arguments.
    if (setup_path.find('/') == std::string::npos || setup_path.find('"') != std::string::npos)
        return {};
    return "\"" + setup_path + "\" -update";
}

long LaunchSetup(const std::string& command_line, bool wait, FetchyUi& ui) {
    std::size_t at = 0;
    while (at < command_line.size() && IsBlank(command_line[at]))
        ++at;
    std::string program;
    if (at < command_line.size() && command_line[at] == '"') {
        const std::size_t close = command_line.find('"', at + 1);
        if (close == std::string::npos)
            ui.ShowBox("ERROR malformed command: " + command_line, "Error");
        program = command_line.substr(at + 1, close == std::string::npos ? close : close - at - 1);
        at = close == std::string::npos ? command_line.size() : close + 1;
    } else {
        std::size_t end = at;
        while (end < command_line.size() && !IsBlank(command_line[end]))
            ++end;
        program = command_line.substr(at, end - at);
        at = end;
    }
    std::vector<std::string> argv = pellix::platform::split_command_line(command_line.substr(at));
    argv.insert(argv.begin(), program);

    // The detached start below cannot report a program that fails to run,
    // so a missing one is found here (a bare name is searched on PATH by
    // the start itself).
    const bool has_folder = program.find('/') != std::string::npos;
    if (program.empty() || (has_folder && access(program.c_str(), X_OK) != 0)) {
        ui.ShowBox(std::string(kLaunchError) + " " + program + ": " +
                       std::strerror(program.empty() ? ENOENT : errno),
                   "Error");
        return 0;
    }
    if (!wait)
        argv.insert(argv.begin(), {"setsid", "-f", "--"});

    std::string error;
    std::optional<pellix::platform::Process> process =
        pellix::platform::Process::start(argv, {}, &error);
    if (!process) {
        ui.ShowBox(std::string(kLaunchError) + " " + error, "Error");
        return 0;
    }
    const long pid = process->pid();
    // Without wait this only waits for setsid, which hands the program to
    // a session of its own and ends at once.
    process->wait();
    return pid;
}

void StartSetupForUpdate(const std::string& setup_path, FetchyUi& ui) {
    const std::string command = SetupUpdateCommand(setup_path);
    if (command.empty()) {
        ui.ShowBox("Can't locate SETUP.EXE program.", "Pellix TeX Update Error");
        return;
    }
    LaunchSetup(command, false, ui);
}

}  // namespace fetchy
