// The status bar's position and mode fields, and the script's state
// handlers: statusdict's ".File", ".Select", ".Undo", ".Redo", ".Save" and
// ".SaveAll" each receive a boolean when their condition changes.
#pragma once

struct Viewport;

// State word bits, in the order the handlers run.
enum : int {
    STATE_FILE = 1,
    STATE_SELECT = 2,
    STATE_UNDO = 4,
    STATE_REDO = 8,
    STATE_SAVE = 16,
    STATE_SAVEALL = 32,
};

// The state word of a view (none: 0).
int Status_StateWord(const Viewport* view);

// The mode text index of a view: 0 "View", 1 "Edit", 2 "Modified",
// 3 "Saved", 4 "" (no view).
int Status_ModeIndex(const Viewport* view);

// Writes the fields and runs the handlers whose bit changed. Returns 1,
// or 0 for a view without a buffer.
int updateStatusBar(Viewport* view);

// The status bar brought up to date for the current text view, with a
// trace around it.
void UpdateGUI();
