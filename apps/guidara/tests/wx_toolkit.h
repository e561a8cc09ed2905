// The window toolkit for tests that make Guidara's windows in their own
// process, and a way to let its events run until a condition holds.
#pragma once

#include <functional>

namespace guidara::testing {

// Starts the toolkit once per test program.
void StartToolkit();

// Lets events run until done() holds or about five seconds pass; returns
// done().
bool RunEventsUntil(const std::function<bool()>& done);

}  // namespace guidara::testing
