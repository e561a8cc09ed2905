// Drives the running script dialog from inside its modal loop: the test
// queues the actions before the script opens the dialog, and they run
// once the loop has started.
#pragma once

#include <functional>

// Runs action from the event loop that runs next.
void Later(std::function<void()> action);

// Escape pressed in the running dialog.
void PressEscapeInRunningDialog();

// The control with this window id used in the running dialog, as a
// click on a button.
void ClickInRunningDialog(int id);
