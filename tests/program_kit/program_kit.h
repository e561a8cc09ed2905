// Test programs that start one of the suite's programs and watch it: the
// program is started again when the X server refused its display, a start
// counts once the program shows what the test waits for, and the shared
// message ring tells what the program reported.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

#include "platform/process.h"

namespace pellix::testing {

// Asks done() every 20 ms until it holds or `limit` passes; returns done().
// Nothing of the test's own toolkit runs meanwhile (Run_Wx_Events_Until
// does that). The limits here are generous: they cost time only when a
// test fails, and a busy machine with two cores may need them.
bool Wait_Until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::minutes(2));

// An X server that many clients reach at once refuses a connection now and
// then; a program that meets it ends at once saying so.
bool Display_Refused(const std::string& output);

struct Ended {
    int code;
    std::string output;
};

// Runs argv (a program expected to end by itself) to its end, again when
// its display was refused. nullopt when it could not start or ran longer
// than `limit` (it is killed then).
std::optional<Ended> Run_Program_To_End(const std::vector<std::string>& argv,
                                        const platform::ProcessOptions& options,
                                        std::chrono::milliseconds limit = std::chrono::minutes(2));

// Starts argv and waits until ready() holds while the program runs, again
// when its display was refused. The running program, or nullopt with the
// reason in *why: whether it ended (with its exit code) or never got ready,
// and its output when captured. ready() is asked once a round: an answer
// that holds is not asked again.
std::optional<platform::Process> Start_Program_Until(const std::vector<std::string>& argv,
                                                     const platform::ProcessOptions& options,
                                                     const std::function<bool()>& ready, std::string* why,
                                                     std::chrono::milliseconds limit = std::chrono::minutes(2));

// The same, with ready() given the id of the process started. A case that
// starts a program again finds the window and the messages of the earlier
// start still there; waiting for what this process registered waits for it.
std::optional<platform::Process> Start_Program_Until(const std::vector<std::string>& argv,
                                                     const platform::ProcessOptions& options,
                                                     const std::function<bool(pid_t)>& ready, std::string* why,
                                                     std::chrono::milliseconds limit = std::chrono::minutes(2));

// The window registered under `frame` (FindFrame) is one of process pid's.
bool Registered_By(const std::string& frame, pid_t pid);

// Where each thread of a running process waits, a line each (its name,
// state and kernel wait channel): what a failure reports of a program that
// did not end.
std::string Thread_Waits(pid_t pid);

}  // namespace pellix::testing
