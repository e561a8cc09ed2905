// The window toolkit for console window tests, with the configuration
// store the console keeps its settings in.
#pragma once

namespace console::testing_support {

// Starts the toolkit once; the configuration store is a file in the test's
// own XDG configuration folder.
void StartToolkit();

}  // namespace console::testing_support
