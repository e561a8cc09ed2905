// The window toolkit for test programs that make windows in their own
// process: one application object for the whole program, and a way to let
// its events, timers and paints run until a condition holds.
#pragma once

#include <functional>
#include <string>

namespace pellix::testing {

// Starts wxWidgets once per test program (later calls do nothing): an
// application object named `program`, the display opened, OnInit run and
// the image handlers added. An X server that many clients reach at once
// refuses a connection now and then, so the display is tried again for a
// while; when it stays closed the program ends with a message. A failed wx
// assertion fails the running test instead of opening a dialog that nobody
// answers.
void Start_Wx_Toolkit(const char* program);

// Lets events run until done() holds or `seconds` pass; returns done().
// The default is generous: it costs time only when done() never holds,
// and a busy machine with two cores may take that long.
bool Run_Wx_Events_Until(const std::function<bool()>& done, double seconds = 60);

// The text the clipboard holds; empty when it holds none.
std::string Clipboard_Text();

}  // namespace pellix::testing
