// The GUI's event pump for waits: while the program waits for a program
// it started ("shell" with its wait flag) or for the TeX engine, its
// windows keep painting, its timers fire and the cancel window hears its
// click. Script events are refused meanwhile (the script is inside the
// operator that waits) and the main window does not close.
#pragma once

// One round of the pending events; nothing without the toolkit.
void Shell_PumpEvents();

// Installs Shell_PumpEvents as the process's event pump.
void Shell_InstallEventPump();
