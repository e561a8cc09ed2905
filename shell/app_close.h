// How the program ends: the script's "Close" procedure is asked first and
// approves by calling the exit operator; an exit asked outside a close
// forces the close.
#pragma once

struct AppCloseFlags {
    bool in_progress;  // "Close" is running
    bool approved;     // the exit operator ran during "Close"
    bool forced;       // the exit operator ran outside a close
};
extern AppCloseFlags App_Close;

// Set just before the control bars are created at the end of start-up.
extern bool App_StartupFinished;

// The exit operator's action: inside "Close" it approves the close,
// otherwise it closes the main frame without asking the script.
void ExitEditor();

// Runs when a close of the main frame goes through, before the frame
// goes: a program that takes command lines from other starts stops taking
// them there, so that none reaches a window that is closing. None at
// first.
extern void (*App_ClosingHook)();
