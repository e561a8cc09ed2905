// Starting the helper programs of the shared-store tests and reading what
// they print.
#pragma once

#include "platform/process.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lokadis::testing {

// Starts the store helper with args; its output is captured.
std::optional<pellix::platform::Process> start_helper(const std::vector<std::string>& args);

// Reads the helper's output up to and including the first line; empty when
// it ends or the time runs out first.
std::string read_line(pellix::platform::Process& process,
                      std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Runs lkdtool with args to its end; extra_env entries "NAME=value" are
// added to its environment.
pellix::platform::RunResult run_lkdtool(const std::vector<std::string>& args,
                                        const std::vector<std::string>& extra_env = {});

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace lokadis::testing
