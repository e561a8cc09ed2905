// Starting the setup program for one request when none is running: it is
// found as every suite program is (suite_program.h), and waited for while
// the caller's windows are kept alive.
#pragma once

#include <string>

namespace lokadis {

// Runs "setup -w<window> -d <request>" and waits for its end.
void run_setup_program(unsigned long window, const std::string& request, int wake_mask);

}  // namespace lokadis
