// A command line handed to a running program (a second start, an editor's
// forward search) is for the user to see: its main window comes back from
// the task bar and to the front before the line runs.
#pragma once

// The program's way to restore and raise its main window; none (the
// default, and a program without windows) leaves the windows as they are.
void Shell_SetMainWindowRestore(void (*restore)());

// Installs the toolkit's: the application's top window, once shown, is
// de-iconised when it is iconised, and raised.
void Shell_RestoreTopWindowOnCommandLines();
