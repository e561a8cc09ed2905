// The safe mode for document content. DVI specials, EPS figures and
// PostScript files come from anyone, so while they run the interpreter
// refuses what could reach beyond the page: pipes, the shell, writing
// files outside the temporary folder, deleting and renaming files, the
// environment, the registry, profile and Lokadis writes, and "quit".
// Only the program can switch it on; no operator turns it off.
#pragma once

#include <cstdint>

// True while safe: set for the whole process, or inside a document scope.
bool PS_SafeMode();

// Makes the whole process safe from now on (psrun --safe); cannot be undone.
void PS_SetSafeMode();

// Document content runs between these two: Begin makes the interpreter
// safe and returns a token that End takes to go back to the state before
// (scopes nest).
int PS_BeginDocument();
void PS_EndDocument(int token);

// "invalidaccess" when safe, else 0.
int32_t PS_SafeCheck();

// "invalidaccess" when safe and path is not inside the temporary folder
// ($TMPDIR, else /tmp), else 0. The folder of path is resolved with its
// links, and a link as the last part is refused, so ".." and links cannot
// lead out.
int32_t PS_SafeWriteCheck(const char* path);

// In a GUI program "quit" must not end the process (unsaved work would be
// lost): with this set, quit ends the current script run instead.
void PS_SetQuitEndsRun(bool ends_run);
bool PS_QuitEndsRun();

// Set by "quit" while it unwinds the run it ends: "stopped" lets the
// unwinding pass and the outermost runner clears it.
bool PS_QuitPending();
void PS_SetQuitPending(bool pending);
