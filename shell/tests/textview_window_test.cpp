// The text window as the script meets it: keys, characters, the wheel,
// scroll bars and the mouse become script events with their names and
// arguments (a recording prolog prints them); the caret, the scroll bars
// and the view's size follow the view; closing the page detaches the view.

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/caret.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "editor/editing.h"
#include "editor/positions.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "platform/drawn_caret.h"
#include "platform/kept_default_attributes.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "shell/family_table.h"
#include "shell/key_codes.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

// post() sorts what the interpreter prints into these two lists: script events here, everything
// else into messages. Both are emptied at the end of each SetUp, so a test sees only what it
// caused itself.
std::vector<std::string> recorded;
std::vector<std::string> messages;
// The window that test.char types into. It is null outside a test, and the operator then does
// nothing.
TeXEdit* typing_target = nullptr;

// Takes the place of the message output. The text after "EVENT " is kept, so a line ending in
// "EVENT KeyDown 67 0" is recorded as "KeyDown 67 0"; the 6 is the length of that marker. The
// suffix may be null.
int post(const char* text, const char* suffix) {
    std::string line = std::string(text) + (suffix ? suffix : "");
    const size_t at = line.find("EVENT ");
    if (at != std::string::npos) recorded.push_back(line.substr(at + 6));
    else messages.push_back(line);
    return 1;
}

// ProcessEvent runs the handlers before it returns, so what the character causes is already
// recorded when this function ends. The same holds for the other events these tests send.
void send_char(TeXEdit* window, int code, bool control = false, bool alt = false) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = code;
    event.m_uniChar = code;
    event.SetControlDown(control);
    event.SetAltDown(alt);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// - test.char -: a character typed while the script handles a key.
int32_t test_dispatch(int, PSExecFrame*, PSObject*) {
    if (typing_target) send_char(typing_target, 'f');
    return 0;
}
// There is only one operator, so the dispatcher can ignore the index it is given. The entry with
// the null name closes the table.
const PSOpName test_names[] = {{0, "test.char"}, {0, nullptr}};

// A plain function with fixed parameters, which TextViewProgram can hold as its way from the
// window to the script.
int text_event(Viewport* view, const char* name, int code, intptr_t a1, intptr_t a2, intptr_t a3) {
    return ScrEvent(view, name, code, a1, a2, a3);
}

// The order of the start matters. The ini file must name the recording prolog's directory before
// App_StartPS looks for it, and the test.char family must be in its slot before a prolog that uses
// it runs. The message hook comes after the start, so start messages never reach the lists.
class Interpreter : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_SOURCE_DIR + "/shell/tests/data/textview_recording//;" + PELLIX_TEXMF_DIR
                                              + "/VM//\n");
        pellix::testing::Start_Wx_Toolkit("textview_window_tests");
        App_FamilyTable()[5] = PSOpFamily{test_names, nullptr, test_dispatch, nullptr, nullptr, nullptr};
        ASSERT_EQ(App_StartPS(""), 1) << "the recording prolog did not run";
        PS_SetMessageHook(post);
        TextView_SetProgram(TextViewProgram{text_event, Map_KeyCode, &App_UndefinedKey});
        ScrInitDisplay();
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new Interpreter);

using Events = std::vector<std::string>;

// Every test gets a shown frame with a notebook, and in it one page with a text window on a fresh
// buffer. Tests change the view directly and then call the Scr functions or send toolkit events to
// the window.
class TextWindow : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "text window", wxDefaultPosition, wxSize(600, 400));
        book_ = new wxAuiNotebook(frame_, wxID_ANY);
        buffer_ = buf_create("*window test*");
        for (int i = 0; i < 50; ++i) {
            int line;
            short column;
            const std::string text = "line " + std::to_string(i) + "\n";
            buf_inserttext(buffer_, i, 0, text.data(), static_cast<int>(text.size()), &line, &column, 0);
        }
        view_ = buf_attachview(buffer_, 4);
        window_ = new TeXEdit(book_, view_, wxID_ANY, wxDefaultPosition, wxSize(300, 200), 0);
        book_->AddPage(window_, "page", true);
        frame_->Show();
        // Lets the toolkit deal with the events of showing the frame now, so that their messages
        // fall before the lists are cleared. Tests that compare the whole list of messages rely on
        // this.
        wxTheApp->Yield();
        typing_target = window_;
        recorded.clear();
        messages.clear();
    }
    // Destroy only schedules a top-level window for deletion; ProcessIdle carries it out. The
    // windows are therefore gone before the loop kills the buffers whose views they show.
    void TearDown() override {
        typing_target = nullptr;
        frame_->Destroy();
        wxTheApp->ProcessIdle();
        while (buf_first) buf_kill(buf_first);
        App_UndefinedKey = 0;
    }

    // A key pressed and released as the toolkit delivers it: the character
    // event follows the key-down only when that was passed on.
    bool press(int code, int character, bool control, bool alt, bool shift) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_uniChar = character;
        down.SetControlDown(control);
        down.SetAltDown(alt);
        down.SetShiftDown(shift);
        down.SetEventObject(window_);
        window_->GetEventHandler()->ProcessEvent(down);
        // Read before the character is sent, because it decides whether there is one. A character
        // of 0 stands for a key that produces none, such as F5.
        const bool passed_on = down.GetSkipped();
        if (passed_on && character) send_char(window_, character, control, alt);
        // The copy keeps the key and its modifiers, and only the type changes.
        wxKeyEvent up(down);
        up.SetEventType(wxEVT_KEY_UP);
        window_->GetEventHandler()->ProcessEvent(up);
        return passed_on;
    }

    // The caret placed at line 1, column 1 of a window that has the focus.
    DrawnCaret* focused_caret() {
        // The caret's place is counted from the view's origin, so size, origin and cursor are set
        // before ScrUpdateCaret. Focus comes last and finds the caret already in place. The window
        // keeps ownership of the caret returned.
        ScrUpdateViewSize(window_, view_);
        view_->origin = TextPos{0, 0};
        view_->cursor = TextPos{1, 1};
        ScrUpdateCaret(view_);
        wxFocusEvent set(wxEVT_SET_FOCUS);
        window_->GetEventHandler()->ProcessEvent(set);
        return static_cast<DrawnCaret*>(window_->GetCaret());
    }

    // One notch is 120, and a positive rotation turns up. UINT_MAX lines per action is the
    // toolkit's mark for a wheel set to scroll by pages.
    void wheel(int rotation, bool pages = false) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = pages ? UINT_MAX : 3;
        event.SetEventObject(window_);
        window_->GetEventHandler()->ProcessEvent(event);
    }

    // None of these is deleted by hand: the frame takes the notebook and its pages with it, and
    // the buffer takes its views.
    wxFrame* frame_ = nullptr;
    wxAuiNotebook* book_ = nullptr;
    TextBuffer* buffer_ = nullptr;
    Viewport* view_ = nullptr;
    TeXEdit* window_ = nullptr;
};

// code goes into the key-down and character into the character event that may follow. passed_on is
// what press() must return.
struct KeyCase {
    const char* what;
    int code, character;
    bool control, alt, shift;
    Events events;
    bool passed_on;
};

// The modifier argument adds 1 for control, 2 for alt and 4 for shift, so AltGr, which arrives as
// control and alt, gives 3. The script handles C, so its character never comes, while A is left
// and its 'a' follows as UniChar 97. Control+B carries the control character 2, which becomes
// UndefinedKey 66 1 and no UniChar. With alt alone even the handled C is passed on, yet its
// character makes no event.
const KeyCase key_cases[] = {
    {"F5, a special key", WXK_F5, 0, false, false, false, {"KeyDown 172 0"}, false},
    {"shift and left arrow", WXK_LEFT, 0, false, false, true, {"KeyDown 142 4"}, false},
    {"handled letter", 'C', 'c', false, false, false, {"KeyDown 67 0"}, false},
    {"letter left to its character", 'A', 'a', false, false, false, {"KeyDown 65 0", "UniChar 97"}, true},
    {"control letter left unhandled", 'B', 2, true, false, false, {"KeyDown 66 1", "UndefinedKey 66 1"}, true},
    {"alt passes a handled key on", 'C', 'c', false, true, false, {"KeyDown 67 2"}, true},
    {"AltGr character", 'A', '@', true, true, false, {"KeyDown 65 3", "UniChar 64"}, true},
    {"blank goes straight to its character", WXK_SPACE, ' ', false, false, false, {"UniChar 32"}, true},
    {"shift alone", WXK_SHIFT, 0, false, false, true, {}, true},
    {"keypad digit is no special key", WXK_NUMPAD5, '5', false, false, false, {"KeyDown 157 0"}, false},
    {"control+tab is the frame's", WXK_TAB, 0, true, false, false, {}, false},
};

TEST_F(TextWindow, KeysBecomeKeyDownAndCharactersOnlyWhenTheScriptLeavesThem) {
    for (const KeyCase& c : key_cases) {
        recorded.clear();
        EXPECT_EQ(press(c.code, c.character, c.control, c.alt, c.shift), c.passed_on) << c.what;
        EXPECT_EQ(recorded, c.events) << c.what;
        // A key noted as undefined must be used up by the time its character has been dealt with,
        // or it would be reported again with a later key.
        EXPECT_EQ(App_UndefinedKey, 0) << c.what;
    }
}

// At namespace scope because the lambda that reads it captures nothing.
bool accepting = true;

// Keys typed while the program waits inside an event (for the engine)
// reach it afterwards, in order, as the same events as keys typed live.
TEST_F(TextWindow, KeysTypedWhileTheProgramWaitsComeLaterInOrder) {
    // The fourth member is asked whether the program takes events now. The other tests leave it
    // out.
    TextView_SetProgram(TextViewProgram{text_event, Map_KeyCode, &App_UndefinedKey, [] { return accepting; }});
    accepting = false;
    Events expected;
    for (const KeyCase& c : key_cases) {
        // The result of press() is not compared here, since the script has not yet seen the key.
        // Only the events that arrive later are checked, all of them in one list.
        press(c.code, c.character, c.control, c.alt, c.shift);
        expected.insert(expected.end(), c.events.begin(), c.events.end());
    }
    EXPECT_EQ(recorded, Events{}) << "nothing reaches a waiting program";

    // Once the program takes events again, a key typed before the kept
    // ones have gone waits behind them.
    accepting = true;
    // The program accepts again, but no event loop has run since, so the kept keys still wait.
    // Sending this key at once would put its events in front of theirs.
    press('A', 'a', false, false, false);
    expected.insert(expected.end(), {"KeyDown 65 0", "UniChar 97"});
    // The kept keys arrive through the event loop, so the test has to turn it. The rounds sleep 10
    // ms each, which gives a slow machine at least a minute, and the loop stops as soon as enough
    // events are there.
    for (int round = 0; round < 6000 && recorded.size() < expected.size(); ++round) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(App_UndefinedKey, 0);
    // The program record outlives the test, so the one without the question is put back for the
    // tests that follow.
    TextView_SetProgram(TextViewProgram{text_event, Map_KeyCode, &App_UndefinedKey});
}

// The script's handler for F runs test.char, which sends 'f' while the key-down is still being
// handled. That character must not start a second event inside the first, so only the KeyDown is
// recorded.
TEST_F(TextWindow, CharacterDuringItsOwnKeyDownIsDroppedWithAWarning) {
    press('F', 'f', false, false, false);
    EXPECT_EQ(recorded, (Events{"KeyDown 70 0"}));
    bool warned = false;
    // The whole list is searched because other messages may stand before or after the warning.
    for (const std::string& m : messages) warned |= m == "WARNING: TeXEdit::OnChar nested processing...";
    EXPECT_TRUE(warned);
}

// Rotation adds up until it fills a notch of 120. 180 gives one event and leaves 60, the next 60
// completes the second, and -360 gives three in the other direction. The 3 lines per action set in
// wheel() do not multiply the events.
TEST_F(TextWindow, WheelSendsOneLineEventPerWholeNotch) {
    wheel(180);
    EXPECT_EQ(recorded, (Events{"VS_LINEUP"})) << "one and a half notches";
    wheel(60);
    EXPECT_EQ(recorded, (Events{"VS_LINEUP", "VS_LINEUP"})) << "the half notch kept";
    recorded.clear();
    wheel(-360);
    EXPECT_EQ(recorded, (Events{"VS_LINEDOWN", "VS_LINEDOWN", "VS_LINEDOWN"}));
}

TEST_F(TextWindow, PageWheelScrollsTheViewItself) {
    ScrUpdateViewSize(window_, view_);
    view_->origin.line = 5;
    wheel(-120, true);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(view_->origin.line, 5 + view_->rows);
}

// The orientation chooses the prefix VS or HS, and only the two thumb events carry a position.
// Releasing the thumb is called THUMBPOSITION towards the script.
TEST_F(TextWindow, ScrollBarActionsByOrientation) {
    struct Case {
        wxEventType type;
        int orientation, position;
        const char* event;
    } cases[] = {
        {wxEVT_SCROLLWIN_TOP, wxVERTICAL, 0, "VS_TOP"},
        {wxEVT_SCROLLWIN_BOTTOM, wxVERTICAL, 0, "VS_BOTTOM"},
        {wxEVT_SCROLLWIN_LINEUP, wxVERTICAL, 0, "VS_LINEUP"},
        {wxEVT_SCROLLWIN_PAGEDOWN, wxVERTICAL, 0, "VS_PAGEDOWN"},
        {wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, 17, "VS_THUMBTRACK 17"},
        {wxEVT_SCROLLWIN_THUMBRELEASE, wxVERTICAL, 18, "VS_THUMBPOSITION 18"},
        {wxEVT_SCROLLWIN_LINEDOWN, wxHORIZONTAL, 0, "HS_LINEDOWN"},
        {wxEVT_SCROLLWIN_PAGEUP, wxHORIZONTAL, 0, "HS_PAGEUP"},
        {wxEVT_SCROLLWIN_THUMBTRACK, wxHORIZONTAL, 4, "HS_THUMBTRACK 4"},
    };
    for (const Case& c : cases) {
        recorded.clear();
        // The constructor takes the position before the orientation, the reverse of their order in
        // Case.
        wxScrollWinEvent event(c.type, c.position, c.orientation);
        event.SetEventObject(window_);
        window_->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(recorded, (Events{c.event}));
    }
}

// The row is y / H. The column counts cells from X0, the right edge of the margin, and anything
// left of it is -1: X0 - 1 must not be rounded to column 0. For example, x = X0 + 2 * W + 1 lies
// one pixel into column 2. A double click arrives as another LBUTTONDOWN, and motion is told only
// while the left button is held.
TEST_F(TextWindow, MouseEventsGiveModifiersRowAndColumn) {
    const int W = scr_cell.width, H = scr_cell.height, X0 = scr_cell.x0;
    struct Case {
        wxEventType type;
        int x, y;
        bool shift, control, left_held;
        Events events;
    } cases[] = {
        {wxEVT_LEFT_DOWN, 3, 2 * H + 1, false, false, false, {"LBUTTONDOWN 0 2 -1"}},
        {wxEVT_LEFT_DCLICK, X0 + 2 * W + 1, 1, true, false, false, {"LBUTTONDOWN 4 0 2"}},
        {wxEVT_LEFT_UP, X0, 3 * H, false, true, false, {"LBUTTONUP 1 3 0"}},
        {wxEVT_RIGHT_DOWN, X0 + W, 0, false, false, false, {"RBUTTONDOWN 0 0 1"}},
        {wxEVT_RIGHT_UP, X0 + W, 0, false, false, false, {"RBUTTONUP 0 0 1"}},
        {wxEVT_MIDDLE_DOWN, X0 - 1, 0, false, false, false, {"MBUTTONDOWN 0 0 -1"}},
        {wxEVT_MIDDLE_UP, X0 - 1, 0, false, false, false, {"MBUTTONUP 0 0 -1"}},
        {wxEVT_MOTION, X0 + 5 * W, H, false, false, false, {}},
        {wxEVT_MOTION, X0 + 5 * W, H, false, false, true, {"MOUSEMOVE 0 1 5"}},
    };
    for (const Case& c : cases) {
        recorded.clear();
        wxMouseEvent event(c.type);
        event.m_x = c.x;
        event.m_y = c.y;
        event.SetShiftDown(c.shift);
        event.SetControlDown(c.control);
        event.m_leftDown = c.left_held;
        event.SetEventObject(window_);
        window_->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(recorded, c.events) << c.x << "," << c.y;
    }
}

TEST_F(TextWindow, CaretScrollBarsAndSizeFollowTheView) {
    ScrUpdateViewSize(window_, view_);
    const wxSize client = window_->GetClientSize();
    // Only whole cells count, and the margin is taken off the width before the columns are
    // reckoned. A null view is answered with 0.
    EXPECT_EQ(view_->rows, client.y / scr_cell.height);
    EXPECT_EQ(view_->columns, (client.x - scr_cell.x0) / scr_cell.width);
    EXPECT_EQ(ScrUpdateViewSize(window_, nullptr), 0);

    view_->origin = TextPos{3, 2};
    view_->cursor = TextPos{5, 4};
    ScrUpdateCaret(view_);
    // The cursor {5, 4} seen from the origin {3, 2} is two rows down and two columns across, and
    // the margin is added to x alone. The box drawn without focus is one pixel larger on each
    // side, so the caret's width of 2 becomes 4.
    EXPECT_EQ(window_->GetCaret()->GetPosition(), wxPoint(2 * scr_cell.width + scr_cell.x0, 2 * scr_cell.height));
    EXPECT_EQ(window_->GetCaret()->GetSize(), wxSize(2, scr_cell.height));
    EXPECT_EQ(window_->CaretBox(), wxRect(2 * scr_cell.width + scr_cell.x0 - 1, 2 * scr_cell.height - 1, 4,
                                          scr_cell.height + 2));

    ScrScrollUpdateBars(view_);
    // Vertically the bar counts lines: position is the origin's line, range the buffer's lines and
    // thumb the rows of the view. Horizontally the position is the origin's column.
    EXPECT_EQ(window_->GetScrollPos(wxVERTICAL), 3);
    EXPECT_EQ(window_->GetScrollRange(wxVERTICAL), buffer_->lines);
    EXPECT_EQ(window_->GetScrollThumb(wxVERTICAL), view_->rows);
    EXPECT_EQ(window_->GetScrollPos(wxHORIZONTAL), 2);
    EXPECT_EQ(window_->GetScrollRange(wxHORIZONTAL), 1024);
}

// Column 4 is a byte offset behind two characters of two bytes each, so the caret must stand two
// cells from the margin, not four. The encoding is a global setting, so the old value is saved and
// put back for later tests.
TEST_F(TextWindow, CaretCountsCharactersOfUtf8Lines) {
    const uint16_t mode = buf_displaymapping[256];
    buf_displaymapping[256] = BUF_ENCODING_UTF8;
    int line;
    short column;
    buf_inserttext(buffer_, 0, 0, "\xC3\xA9\xC3\xA9", 4, &line, &column, 0);
    view_->origin = TextPos{0, 0};
    view_->cursor = TextPos{0, 4};
    ScrUpdateCaret(view_);
    EXPECT_EQ(window_->GetCaret()->GetPosition().x, 2 * scr_cell.width + scr_cell.x0);
    buf_displaymapping[256] = mode;
}

// The list is compared whole, so a focus change must post exactly one message and the box must
// follow it at once.
TEST_F(TextWindow, FocusDecidesTheUnfocusedCaretBox) {
    wxFocusEvent kill(wxEVT_KILL_FOCUS);
    window_->GetEventHandler()->ProcessEvent(kill);
    EXPECT_TRUE(window_->CaretBoxShown());
    wxFocusEvent set(wxEVT_SET_FOCUS);
    window_->GetEventHandler()->ProcessEvent(set);
    EXPECT_FALSE(window_->CaretBoxShown());
    EXPECT_EQ(messages, (Events{"INFO: TeXEdit::OnFocus KILL", "INFO: TeXEdit::OnFocus SET"}));
}

// The window marks the caret itself: with the focus the caret, every
// other blink, shown again at once where a key moves it; without, its box.
TEST_F(TextWindow, TheCaretMarkBlinksWithTheFocusAndIsABoxWithout) {
    // The caret starts out shown and each BlinkOnce turns it over. The move after the first blink
    // shows it again one cell to the right, with no blink in between. Two more blinks hide and
    // show it, and a third hides it, so focus is lost while the caret is dark and the box must
    // appear all the same.
    DrawnCaret* caret = focused_caret();
    auto blink = [&] { caret->BlinkOnce(); };
    const wxRect first(caret->GetPosition(), caret->GetSize());
    EXPECT_EQ(window_->CaretMark(), first);
    blink();
    EXPECT_TRUE(window_->CaretMark().IsEmpty());
    view_->cursor = TextPos{1, 2};
    ScrUpdateCaret(view_);
    EXPECT_EQ(window_->CaretMark(), wxRect(first.x + scr_cell.width, first.y, first.width, first.height));
    blink();
    blink();
    EXPECT_FALSE(window_->CaretMark().IsEmpty());
    blink();
    wxFocusEvent kill(wxEVT_KILL_FOCUS);
    window_->GetEventHandler()->ProcessEvent(kill);
    EXPECT_EQ(window_->CaretMark(), window_->CaretBox());
}

// A caret left where it is blinks for a while and then stays shown
// without waking the program; a key's move makes it blink again.
TEST_F(TextWindow, TheCaretStopsBlinkingShownAfterARestAndBlinksAgainWhenItMoves) {
    DrawnCaret* caret = focused_caret();
    ASSERT_TRUE(caret->Blinking());
    // The number of blinks that fit into the time the caret keeps blinking. The loop allows a few
    // more, so a caret that never stops ends the loop and fails the test instead of hanging it.
    const int blinks_in_rest_time = DrawnCaret::BLINK_FOR_MS / wxCaret::GetBlinkTime();
    int blinks = 0;
    for (; caret->Blinking() && blinks <= blinks_in_rest_time + 2; ++blinks) caret->BlinkOnce();
    EXPECT_FALSE(caret->Blinking()) << "still blinking after " << blinks << " blinks";
    // The lower bound guards against a caret that gives up too early, the upper limit in the loop
    // against one that goes on.
    EXPECT_GE(blinks, blinks_in_rest_time);
    EXPECT_FALSE(window_->CaretMark().IsEmpty()) << "the caret rests hidden";

    view_->cursor = TextPos{1, 2};
    ScrUpdateCaret(view_);
    EXPECT_TRUE(caret->Blinking());
    // A caret at rest stays shown, so one that goes dark on the next blink is really blinking
    // again.
    caret->BlinkOnce();
    EXPECT_TRUE(window_->CaretMark().IsEmpty());
}

// Both windows show the same buffer through different views, so the page must be found by its view
// and not by its buffer. The second page is added unselected, which is why the selection starts at
// 0.
TEST_F(TextWindow, ShowWindowSelectsItsPage) {
    Viewport* second = buf_attachview(buffer_, 4);
    auto* other = new TeXEdit(book_, second, wxID_ANY, wxDefaultPosition, wxSize(300, 200), 0);
    book_->AddPage(other, "second", false);
    ASSERT_EQ(book_->GetSelection(), 0);
    ScrShowWindow(second, 0);
    EXPECT_EQ(book_->GetSelection(), 1);
    ScrShowWindow(view_, 1);
    EXPECT_EQ(book_->GetSelection(), 0);
    EXPECT_EQ(messages.front(), "INFO: ScrShowWindow ... Flags=0");
}

TEST_F(TextWindow, ShowWindowOutsideANotebookIsAnError) {
    Viewport* loose = buf_attachview(buffer_, 4);
    // The frame itself is the parent here, so the search for a notebook around the window finds
    // none. The frame also deletes the window.
    new TeXEdit(frame_, loose, wxID_ANY, wxDefaultPosition, wxSize(100, 100), 0);
    ScrShowWindow(loose, 1);
    EXPECT_EQ(messages.back(), "ERROR: ScrShowWindow Can't find container of closing page.");
}

// A control that counts how often the toolkit is asked for its default
// attributes.
class CountingControl : public wxControl {
public:
    using wxControl::wxControl;
    wxVisualAttributes GetDefaultAttributes() const override {
        ++asked;
        return wxControl::GetDefaultAttributes();
    }
    // Mutable because the toolkit's question is a const method.
    mutable int asked = 0;
};

// The text window's paints ask for its font and colours, which it never
// sets itself: the theme is asked once, and again after the system's
// colours changed, so the window follows a new theme.
TEST_F(TextWindow, DefaultAttributesAreAskedOnceUntilTheSystemColoursChange) {
    // The wrapper stands between the toolkit and the counter, so asked grows only when the wrapper
    // has no kept answer. Font, foreground, default attributes and background are four questions,
    // and together they may cost one.
    auto* control = new KeptDefaultAttributes<CountingControl>(frame_, wxID_ANY);
    const wxFont font = control->GetFont();
    EXPECT_TRUE(font.IsOk());
    EXPECT_EQ(control->GetForegroundColour(), control->GetDefaultAttributes().colFg);
    control->GetBackgroundColour();
    EXPECT_EQ(control->asked, 1);

    // The change drops the kept answer. The font is then asked for anew and the foreground comes
    // from the new answer, which brings the count to 2 and not 3.
    wxSysColourChangedEvent changed;
    changed.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(control->GetFont(), font);
    control->GetForegroundColour();
    EXPECT_EQ(control->asked, 2);
}

// Deleting the page destroys the window, which must take its view off the buffer. view_ is only
// looked up afterwards, not read through. It was the buffer's single view, so the list becomes
// empty, while the buffer stays until TearDown kills it.
TEST_F(TextWindow, ClosingThePageDetachesTheView) {
    ASSERT_EQ(view_->window, window_);
    book_->DeletePage(0);
    EXPECT_EQ(buf_isview(view_), 0);
    EXPECT_EQ(buffer_->views, nullptr);
}

}  // namespace
