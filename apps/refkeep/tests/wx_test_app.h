// Starts wx once for a test program of windows (run under xvfb-run).
#pragma once

#include <wx/window.h>

// Pumps pending events so that shown windows are laid out and painted.
void PumpEvents();
