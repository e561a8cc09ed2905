// The window toolkit for tests that make the messages program's windows in
// their own process.
#pragma once

namespace messages::testing_support {

// Starts the toolkit once per test program, with the configuration store
// of the messages program.
void start_toolkit();

}  // namespace messages::testing_support
