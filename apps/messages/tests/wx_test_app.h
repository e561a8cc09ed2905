// A toolkit application for tests that make windows in their own process,
// and a way to let its events run until a condition holds.
#pragma once

#include <functional>

namespace messages::testing_support {

// Starts the toolkit once per test program, with the configuration store
// of the messages program.
void start_toolkit();

// Lets events, timers and paints run until done() holds or about five
// seconds pass; returns done().
bool run_events_until(const std::function<bool()>& done);

}  // namespace messages::testing_support
