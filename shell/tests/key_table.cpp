/*
 * Each key row sets up a state, sends one key, then handles wx events until its condition on the
 * view or buffer holds. The rows for the source view share one buffer, and the editing rows at the
 * end build on each other's text, so their order matters. Apart from that, a repeating timer
 * answers a modal dialog from inside the dialog's own event loop: Arm starts it, a tick fills in
 * the field and clicks, and Answered gives the title once no dialog is running.
 */
#include "shell/tests/key_table.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/ps_dialog.h"
#include "shell/tests/buffer_text.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

using pellix::testing::kControl;
using pellix::testing::kNoModifier;
using pellix::testing::kShift;

const char* const kSourceKeysText = "alpha\nbeta gamma\ndelta\n";

// Both ends of the region move with the cursor; otherwise a selection made by one row would still
// be there for the next.
void Put_Caret(Viewport* view, int line, int column) {
    view->cursor = {line, static_cast<int16_t>(column)};
    view->regionstart = view->regionend = view->cursor;
}

bool Caret_At(const Viewport* view, int line, int column) {
    return view->cursor.line == line && view->cursor.column == column && view->regionstart.line == line &&
           view->regionstart.column == column && view->regionend.line == line && view->regionend.column == column;
}

// The cursor is not compared, and the region is expected in text order: Shift+Left from (1, 2)
// must give (1, 1) to (1, 2).
bool Selected(const Viewport* view, int line1, int column1, int line2, int column2) {
    return view->regionstart.line == line1 && view->regionstart.column == column1 && view->regionend.line == line2 &&
           view->regionend.column == column2;
}

void Press_Key_Table(const std::function<wxWindow*()>& into, const std::vector<KeyRow>& rows) {
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " (" + row.keysym + ")");
        if (row.before) row.before();
        std::string why;
        // A key that cannot be sent ends the whole table, but ASSERT returns only from this
        // function and the caller goes on. A missing effect below fails just its own row.
        ASSERT_TRUE(pellix::testing::Press_Key_In(into(), row.keysym, row.modifiers, &why)) << why;
        EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until(row.done, 20)) << "the key did not do its command";
    }
}

std::vector<KeyRow> Source_Key_Rows(Viewport* view) {
    // Lines: 0 "alpha", 1 "beta gamma", 2 "delta"; the caret starts in
    // "beta gamma" unless the row says otherwise.
    const auto at = [view](int line, int column) { return [=] { Put_Caret(view, line, column); }; };
    // The closures keep the view's pointer and run only when their row does, so the view must
    // outlive the table.
    const auto caret = [view](int line, int column) { return [=] { return Caret_At(view, line, column); }; };
    const auto text = [view](const char* expected) { return [=] { return buffer_text(view->buffer) == expected; }; };
    // Counted when a row's check runs, not when the table is built, so it follows the buffer as it
    // is then.
    const auto last_line = [view] { return view->buffer->lines - 1; };
    // The caret rows leave the text alone. From the Backspace row on, each edit starts from the
    // previous result: "beta gamma" becomes "bta gamma", "ba gamma", "b gamma" and "bgamma", then
    // the line is split. A new editing row changes the text expected by all rows after it.
    return {
        {"caret left", "Left", kNoModifier, at(1, 2), caret(1, 1)},
        {"caret right", "Right", kNoModifier, at(1, 2), caret(1, 3)},
        {"caret up", "Up", kNoModifier, at(1, 2), caret(0, 2)},
        {"caret down", "Down", kNoModifier, at(1, 2), caret(2, 2)},
        {"line start", "Home", kNoModifier, at(1, 2), caret(1, 0)},
        {"line end", "End", kNoModifier, at(1, 2), caret(1, 10)},
        {"text start", "Home", kControl, at(1, 2), caret(0, 0)},
        {"text end", "End", kControl, at(1, 2),
         [=] { return Caret_At(view, last_line(), buf_line(view->buffer, last_line())->length); }},
        {"page down", "Next", kNoModifier, at(0, 2), [=] { return view->cursor.line == last_line(); }},
        {"page up", "Prior", kNoModifier, at(2, 2), [=] { return view->cursor.line == 0; }},
        {"selects right", "Right", kShift, at(1, 2), [=] { return Selected(view, 1, 2, 1, 3); }},
        {"selects left", "Left", kShift, at(1, 2), [=] { return Selected(view, 1, 1, 1, 2); }},
        {"keypad left", "KP_Left", kNoModifier, at(1, 2), caret(1, 1)},
        {"keypad right", "KP_Right", kNoModifier, at(1, 2), caret(1, 3)},
        {"keypad up", "KP_Up", kNoModifier, at(1, 2), caret(0, 2)},
        {"keypad down", "KP_Down", kNoModifier, at(1, 2), caret(2, 2)},
        {"keypad line start", "KP_Home", kNoModifier, at(1, 2), caret(1, 0)},
        {"keypad line end", "KP_End", kNoModifier, at(1, 2), caret(1, 10)},
        {"keypad page down", "KP_Next", kNoModifier, at(0, 2), [=] { return view->cursor.line == last_line(); }},
        {"keypad page up", "KP_Prior", kNoModifier, at(2, 2), [=] { return view->cursor.line == 0; }},
        {"deletes backward", "BackSpace", kNoModifier, at(1, 2), text("alpha\nbta gamma\ndelta\n")},
        {"deletes forward", "Delete", kNoModifier, at(1, 1), text("alpha\nba gamma\ndelta\n")},
        {"keypad deletes forward", "KP_Delete", kNoModifier, at(1, 1), text("alpha\nb gamma\ndelta\n")},
        {"a selection goes", "Delete", kNoModifier,
         [=] {
             // Moving only the region's end selects the single blank after "b", so Delete joins
             // "b" and "gamma".
             Put_Caret(view, 1, 1);
             view->regionend.column = 2;
         },
         text("alpha\nbgamma\ndelta\n")},
        {"splits the line", "Return", kNoModifier, at(1, 1), text("alpha\nb\ngamma\ndelta\n")},
        {"keypad splits the line", "KP_Enter", kNoModifier, at(0, 2), text("al\npha\nb\ngamma\ndelta\n")},
        {"types a tab", "Tab", kNoModifier, at(0, 0), text("        al\npha\nb\ngamma\ndelta\n")},
    };
}

ScriptDialogAnswer::ScriptDialogAnswer() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        constexpr int RUNNING_DIALOG = -1, FIELD = 10, OK = 1, CLOSE = 2;
        // A dialog that took no click yet gets it again at the next tick.
        if (!RunningDialog || !RunningDialog->IsShown()) {
            // A kept title means the answered dialog has gone, so the ticking ends; without one
            // the dialog has yet to appear and the timer goes on.
            if (!title_.empty()) timer_.Stop();
            return;
        }
        title_ = RunningDialog->GetTitle().utf8_string();
        if (!text_.empty()) {
            auto* field = dynamic_cast<wxTextCtrl*>(FindBarControl(RUNNING_DIALOG, FIELD));
            ASSERT_NE(field, nullptr) << title_ << " has no field";
            // ChangeValue sets the text without sending a text event.
            field->ChangeValue(wxString::FromUTF8(text_));
        }
        wxWindow* button = FindBarControl(RUNNING_DIALOG, text_.empty() ? CLOSE : OK);
        ASSERT_NE(button, nullptr) << title_;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        RunningDialog->GetEventHandler()->ProcessEvent(click);
    });
}

void ScriptDialogAnswer::Arm(const std::string& text) {
    text_ = text;
    // A title left from an earlier dialog would stop the timer at its first tick if the new dialog
    // were not up yet.
    title_.clear();
    timer_.Start(20);
}

// The title is stored before the click, so a dialog still running hides it.
std::string ScriptDialogAnswer::Answered() const { return RunningDialog ? "" : title_; }
