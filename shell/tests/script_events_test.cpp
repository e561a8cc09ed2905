// Script events as the prolog receives them: arguments, stacks, the
// window type, events that arrive while one runs, and the moments when
// events are not delivered at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/opstack.h"
#include "shell/app_timer.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/tests/shell_fixture.h"

namespace {

using Events = std::vector<std::string>;

TextBuffer* buffer_with(const char* name, const char* text) {
    TextBuffer* b = buf_create(name);
    int line = 0;
    short column = 0;
    buf_inserttext(b, 0, 0, text, static_cast<int>(std::strlen(text)), &line, &column);
    return b;
}

// One row sends a single event. When the argument is a string, a1 carries its address as an
// integer. The recorded line holds the event name, its arguments and the window type.
struct EventCase {
    const char* name;
    int code;
    intptr_t a1, a2;
    const char* recorded;
};

class ScriptEventCase : public ::testing::TestWithParam<EventCase> {};

TEST_P(ScriptEventCase, ReachesTheProlog) {
    const EventCase& c = GetParam();
    // The mark has to precede the event, because EventsSinceMark returns only what was posted
    // after it.
    MarkMessages();
    EXPECT_EQ(ScrEvent(nullptr, c.name, c.code, c.a1, c.a2), 0);
    EXPECT_EQ(EventsSinceMark(), Events{c.recorded});
}

// A row stores only this address, so the text must outlive the table. The quotes have to arrive
// unchanged in the recorded line.
const char* const command_text = "\"a b.tex\" c.tex";

// The units digit of the code gives the number of recorded arguments: 1 records a1 alone, 2
// records a1 and a2. Code 21 has a1 read as text, and the empty text leaves two blanks before the
// window type.
INSTANTIATE_TEST_SUITE_P(Events, ScriptEventCase,
    ::testing::Values(EventCase{"Menu", 1, 7, 0, "Menu 7 Preview"},
                      EventCase{"ControlBar", 2, 1001, 3, "ControlBar 1001 3 Preview"},
                      EventCase{"ConsoleState", 1, 2, 0, "ConsoleState 2 Preview"},
                      EventCase{"CommandLine", 21, reinterpret_cast<intptr_t>(command_text), 0,
                                "CommandLine \"a b.tex\" c.tex Preview"},
                      EventCase{"CommandLine", 21, reinterpret_cast<intptr_t>(""), 0, "CommandLine  Preview"}));

// The tens digit of the code is the mode, so 11 means mode one with one argument. The 11 and 12
// pushed beforehand must still be there after the event.
TEST(ScriptEvents, ModeOneKeepsTheOperandStack) {
    PS_ResetStacks();
    PS_push_int(11);
    PS_push_int(12);
    MarkMessages();
    ScrEvent(nullptr, "VS_THUMBTRACK", 11, 40);
    EXPECT_EQ(EventsSinceMark(), Events{"VS_THUMBTRACK 40 Preview"});
    // PS_top needs an entry to read, so a wrong count ends the test here.
    ASSERT_EQ(PS_ocount, 2);
    EXPECT_EQ(PS_top().value.integer, 12);
}

TEST(ScriptEvents, ModeZeroStartsFromEmptyStacks) {
    PS_ResetStacks();
    // The 99 stands for a leftover operand. A final count of 0 shows that the event discarded it
    // and left nothing of its own.
    PS_push_int(99);
    MarkMessages();
    ScrEvent(nullptr, "Menu", 1, 5);
    EXPECT_EQ(EventsSinceMark(), Events{"Menu 5 Preview"});
    EXPECT_EQ(PS_ocount, 0);
}

TEST(ScriptEvents, WindowTypeFollowsTheViewsBuffer) {
    TextBuffer* tex = buffer_with("/tmp/window-type.tex", "\\section{A}\n");
    // The flag is what separates the two buffers: with it the view counts as Text, without it as
    // Service. A null view counts as Preview.
    tex->flags |= BUF_TEXINPUT;
    TextBuffer* log = buffer_with("* Log *", "text\n");
    Viewport* tex_view = buf_attachview(tex, 16);
    Viewport* log_view = buf_attachview(log, 16);
    MarkMessages();
    ScrEvent(tex_view, "Menu", 1, 1);
    ScrEvent(log_view, "Menu", 1, 2);
    ScrEvent(nullptr, "Menu", 1, 3);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(EventsSinceMark(), (Events{"Menu 1 Text", "Menu 2 Service", "Menu 3 Preview"}));
    buf_kill(tex);
    buf_kill(log);
}

// Each nested ScrEvent returns 1 at once, which is the "Results 1 1" line, and runs nothing yet. A
// single place is kept for such events, so Menu 2 displaces the one sent before it.
TEST(ScriptEvents, OnlyTheLastNestedEventRunsAfterTheCurrentOne) {
    MarkMessages();
    EXPECT_EQ(ScrEvent(nullptr, "TwoNested", 0), 0);
    EXPECT_EQ(EventsSinceMark(), (Events{"TwoNested Preview", "Results 1 1 Preview", "Menu 2 Preview"}));
}

// Unlike nested menu picks, command lines queue up: neither replaces the other, and they run first
// in, first out.
TEST(ScriptEvents, NestedCommandLinesWaitAndRunInOrderAfterTheCurrentEvent) {
    MarkMessages();
    ScrEvent(nullptr, "NestedString", 0);
    EXPECT_EQ(EventsSinceMark(),
              (Events{"Results 1 1 Preview", "CommandLine first Preview", "CommandLine second Preview"}));
    EXPECT_TRUE(PostedSinceMark("INFO: Nested event waits for the running one: CommandLine"));
}

TEST(ScriptEvents, HeldBackWhileThePrologRunsOrThePreviewIsBusy) {
    // Either counter alone must hold events back, so the same checks run once with each of them
    // set.
    for (int* hold : {&Shell_Events.prolog_counter, &Shell_Events.busy}) {
        App_Save.idle_ms = 5000;
        *hold = 1;
        MarkMessages();
        // The result is 0 for a delivered event as well, so only the empty record shows that this
        // one was dropped.
        EXPECT_EQ(ScrEvent(nullptr, "Menu", 1, 9), 0);
        *hold = 0;
        EXPECT_TRUE(EventsSinceMark().empty());
        EXPECT_EQ(App_Save.idle_ms, 0) << "a held-back event still counts as user activity";
    }
}

TEST(ScriptEvents, ACommandLineHandedOverWhileHeldRunsOnceEventsAreTakenAgain) {
    for (int* hold : {&Shell_Events.prolog_counter, &Shell_Events.busy}) {
        *hold = 1;
        MarkMessages();
        // A result of 1 says the line was kept for later, where a dropped event gives 0.
        EXPECT_EQ(ReceiveCommandLine("first"), 1);
        EXPECT_EQ(ReceiveCommandLine("second"), 1);
        Shell_ServeHeldEvents();  // still held: nothing runs
        EXPECT_TRUE(EventsSinceMark().empty());
        *hold = 0;
        Shell_ServeHeldEvents();
        EXPECT_EQ(EventsSinceMark(), (Events{"CommandLine first Preview", "CommandLine second Preview"}));
        Shell_ServeHeldEvents();  // served once only
        EXPECT_EQ(EventsSinceMark().size(), 2u);
    }
}

// The program's own request (a tool's completion notice, which has the
// document typeset again) is kept where a menu pick is not: while events
// are held it runs once they are taken again, and one sent during another
// event runs after it, not replaced by a later nested event.
TEST(ScriptEvents, TheProgramsOwnRequestWaitsWhereAMenuPickIsLost) {
    for (int* hold : {&Shell_Events.prolog_counter, &Shell_Events.busy}) {
        *hold = 1;
        MarkMessages();
        EXPECT_EQ(ScrRequest(nullptr, "Menu", 1, 304), 1);
        EXPECT_EQ(ScrEvent(nullptr, "Menu", 1, 9), 0);
        Shell_ServeHeldEvents();  // still held: nothing runs
        EXPECT_TRUE(EventsSinceMark().empty());
        *hold = 0;
        Shell_ServeHeldEvents();
        // Request 304 was kept, but menu pick 9 is gone for good, even though it was sent later
        // and the hold has ended.
        EXPECT_EQ(EventsSinceMark(), Events{"Menu 304 Preview"});
    }
    MarkMessages();
    ScrEvent(nullptr, "NestedRequest", 0);
    EXPECT_EQ(EventsSinceMark(), (Events{"Results 1 1 Preview", "Menu 304 Preview", "Menu 2 Preview"}));
}

TEST(ScriptEvents, ModeThreeBalancesTheMainSourceSelection) {
    TextBuffer* b = buffer_with("/tmp/balance.tex", "a {b c} d\n");
    Viewport* view = buf_attachview(b, 16);
    // The event below is sent with a null view, so the selection to adjust is found through this
    // pointer.
    Shell_Events.main_source_view = view;
    struct Case {
        short start, end;
        short want_start, want_end;
    };
    // "a {b c} d": a selection that opens the group widens to its end,
    // one that closes it widens back to its start; one that already
    // balances stays.
    for (const Case& c : {Case{2, 4, 2, 7}, Case{4, 7, 2, 7}, Case{3, 6, 3, 6}}) {
        view->regionstart = TextPos{0, c.start};
        view->regionend = TextPos{0, c.end};
        MarkMessages();
        EXPECT_EQ(ScrEvent(nullptr, "KeyUp", 30), 0);
        EXPECT_EQ(view->regionstart.column, c.want_start);
        EXPECT_EQ(view->regionend.column, c.want_end);
        EXPECT_TRUE(PostedSinceMark("Adjust Selection: [Begin]"));
        EXPECT_TRUE(PostedSinceMark("Adjust Selection: [End]"));
        EXPECT_TRUE(EventsSinceMark().empty());
    }
    // The pointer is cleared before buf_kill so that later tests do not reach a view of a dead
    // buffer.
    Shell_Events.main_source_view = nullptr;
    buf_kill(b);
}

// Fixed numbers make the anchor recognisable: 300 and 120 come back as left and top in the KeyDown
// record. The side of 1 recorded there does not come from this hook.
bool caret_at(Viewport*, CaretAnchor* out) {
    *out = CaretAnchor{0, 300, 303, 120, 135};
    return true;
}

TEST(ScriptEvents, KeyDownCarriesTheCaretAnchorForItsOwnRun) {
    ShellWindowHooks hooks{};
    hooks.caret_rect = caret_at;
    Shell_SetWindowHooks(hooks);
    MarkMessages();
    ScrEvent(nullptr, "KeyDown", 2, 65, 0);
    ScrEvent(nullptr, "Menu", 1, 4);
    // The hooks are global, so they are emptied before the checks and later tests do not get this
    // caret.
    Shell_SetWindowHooks(ShellWindowHooks{});
    EXPECT_EQ(EventsSinceMark(), (Events{"KeyDown 65 0 1 300 120 Preview", "Menu 4 Preview"}));
    EXPECT_EQ(Shell_Events.anchor.side, 0) << "the anchor is cleared after the key";
}

TEST(ScriptEvents, EachEventsEditsFormOneUndoGroup) {
    TextBuffer* b = buffer_with("/tmp/undo.tex", "x\n");
    Viewport* view = buf_attachview(b, 16);
    // Zero marks the first line as modified. The event must raise it to the line count, the value
    // that means no line is modified.
    b->firstmodline = 0;
    ScrEvent(view, "Menu", 1, 1);
    EXPECT_EQ(b->undogroup, nullptr) << "the open group is closed before the script runs";
    EXPECT_EQ(b->firstmodline, b->lines) << "nothing is modified when an event starts";
    buf_kill(b);
}

}  // namespace
