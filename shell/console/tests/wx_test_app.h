// The toolkit for window tests: one application object for the test
// program and an event loop run until a condition holds.
#pragma once

#include <functional>

namespace console::testing_support {

// Opens the display once; the configuration store is a file in the test's
// own XDG configuration folder.
void StartToolkit();

// Runs events until `done` holds; false after `seconds`.
bool RunEventsUntil(const std::function<bool()>& done, double seconds = 10);

}  // namespace console::testing_support
