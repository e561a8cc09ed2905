#include "lokadis/setup_program.h"

#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/search_modes.h"
#include "lokadis/setup_request.h"
#include "platform/command_line.h"
#include "platform/program_start.h"

#include <unistd.h>
#include <vector>

namespace lokadis {
namespace {

std::string setup_program_path() {
    std::string beside = program_folder() + "/setup";
    if (access(beside.c_str(), X_OK) == 0)
        return beside;
    const char* found = LKDearch("Program", "setup");
    return found && access(found, X_OK) == 0 ? found : "setup";
}

}  // namespace

void run_setup_program(unsigned long window, const std::string& request, int wake_mask) {
    std::vector<std::string> argv{setup_program_path(), "-w" + std::to_string(window), "-d", request};
    std::string line;
    for (const std::string& arg : argv)
        line += (line.empty() ? "" : " ") + pellix::platform::quote_argument(arg);
    LKDLog("Running ", line.c_str());
    pid_t pid = pellix::platform::start_program(argv);
    if (pid <= 0) {
        LKDLog("ERROR: can't start the setup program: ", argv[0].c_str());
        return;
    }
    const char* how = wake_mask == 0 ? "Process+" : (wake_mask & kPaintBit) ? "Process+MSG" : "Process+MSG-WM_PAINT";
    LKDLog("INFO: Waiting ", how);
    pellix::platform::wait_program(pid, [wake_mask] {
        if (wake_mask)
            keep_waiting(wake_mask);
    });
    LKDLog("INFO: Task comleted.... ", "Closing handles...");
}

}  // namespace lokadis
