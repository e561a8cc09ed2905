// Tables of keys pressed as a user presses them: through the X server
// into a window of the test's own process, where they travel through the
// toolkit, the window's key handling, the prolog's key tables and the menu
// bar's accelerators. Each row waits for what its command does to the
// document or the view, never for a handler to be called.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "tests/wx_toolkit/wx_test_toolkit.h"

struct Viewport;
class wxWindow;

struct KeyRow {
    const char* what;  // the command, for the failure message
    const char* keysym;
    unsigned modifiers;                 // pellix::testing::KeyModifier
    std::function<void()> before;       // the state the row starts from; may be empty
    std::function<bool()> done;         // the command's effect, seen
};

// Presses each row's key into `window` (or into the window `into` gives,
// asked at each row: a row may close a page and with it a window) and
// waits for its effect; a row whose effect never comes fails with its
// name.
void Press_Key_Table(const std::function<wxWindow*()>& into, const std::vector<KeyRow>& rows);

// The text the rows of Source_Key_Rows expect the view to show at their
// start.
extern const char* const kSourceKeysText;

// The source view's own keys, as the prologs of Scrivla and Marlet bind
// them: the caret keys with and without Control and Shift, their keypad
// copies, and the editing keys (Backspace, Delete, Return, Tab). The
// view's buffer holds kSourceKeysText; the rows change it.
std::vector<KeyRow> Source_Key_Rows(Viewport* view);

using pellix::testing::Clipboard_Text;

// Sets the caret of the view (the selection empty at it).
void Put_Caret(Viewport* view, int line, int column);
// Whether the caret is at (line, column) with nothing selected.
bool Caret_At(const Viewport* view, int line, int column);
// Whether the selection runs from (line1, column1) to (line2, column2).
bool Selected(const Viewport* view, int line1, int column1, int line2, int column2);

// Answers the prolog's modal dialog once it is up: it runs an event loop
// of its own, so a timer looks for it. Its title is kept, the text goes
// into its first field (id 10) and OK (id 1) is pressed, or without a
// text Close or Cancel (id 2).
class ScriptDialogAnswer {
public:
    ScriptDialogAnswer();
    // Waits for the next dialog.
    void Arm(const std::string& text = "");
    // The title of the dialog answered since Arm, "" before it closed.
    std::string Answered() const;

private:
    wxTimer timer_;
    std::string text_, title_;
};
