// Keeping a GUI program's windows alive while it waits for something
// outside it (a program it started, the TeX engine). On Windows such waits
// ran a PeekMessage loop; here the program that owns the windows installs
// a pump, and code without a window toolkit calls it between its checks.
#pragma once

namespace pellix::platform {

// What one round of the GUI's event loop does; none in programs without
// windows. Installed and called on the GUI thread only.
using EventPump = void (*)();

void set_event_pump(EventPump pump);
EventPump event_pump();

// Runs the installed pump once; nothing without one.
void pump_events();

}  // namespace pellix::platform
