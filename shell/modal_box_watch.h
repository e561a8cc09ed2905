// Whether one of the program's own modal boxes is open. The focus passing
// from the frame to such a box can reach the program as its losing the
// focus; what the program does when the user really leaves (saving the
// sources) must not happen while a box asks the user about them.
#pragma once

// Starts counting the modal boxes that open and close (once, at start-up).
void Shell_WatchModalBoxes();

// True while a modal box of the program is open.
bool Shell_ModalBoxOpen();
