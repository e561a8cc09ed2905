/*
 * Starts the setup program with one request on its command line and blocks until it ends.
 */
#include "lokadis/setup_program.h"

#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/setup_request.h"
#include "lokadis/suite_program.h"
#include "platform/command_line.h"
#include "platform/program_start.h"

#include <vector>

namespace lokadis {

void run_setup_program(unsigned long window, const std::string& request, int wake_mask) {
    std::vector<std::string> argv{suite_program_path("setup"), "-w" + std::to_string(window), "-d", request};
    std::string line;
    // The quoted line serves the log alone; start_program receives the arguments unjoined.
    for (const std::string& arg : argv)
        line += (line.empty() ? "" : " ") + pellix::platform::quote_argument(arg);
    LKDLog("Running ", line.c_str());
    pid_t pid = pellix::platform::start_program(argv);
    if (pid <= 0) {
        // The caller gets no result, so a failed start shows only in the log.
        LKDLog("ERROR: can't start the setup program: ", argv[0].c_str());
        return;
    }
    const char* how = wake_mask == 0 ? "Process+" : (wake_mask & kPaintBit) ? "Process+MSG" : "Process+MSG-WM_PAINT";
    LKDLog("INFO: Waiting ", how);
    // With a nonzero mask the wait hands control to the caller's waiting callback, whose answer
    // cannot end it.
    pellix::platform::wait_program(pid, [wake_mask] {
        if (wake_mask)
            keep_waiting(wake_mask);
    });
    LKDLog("INFO: Task comleted.... ", "Closing handles...");
}

}  // namespace lokadis
