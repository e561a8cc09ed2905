// Editing a source through the text window's events with the installed
// prolog of the word processor: characters, the caret keys, Backspace,
// Delete, Return, Shift selections, undo and redo, the mouse and the
// scroll events, each run through the shell's script events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "shell/app_timer.h"
#include "shell/key_codes.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"

namespace {

// Starts the interpreter once, before the first test, so that the cases below share one running
// prolog. The parameters must be registered before App_StartPS, because the prolog sets them while
// it starts. The ASSERT makes a failed start a fatal failure of the environment, and gtest then
// runs none of the tests.
class InstalledProlog : public ::testing::Environment {
public:
    void SetUp() override {
        AppTimer_RegisterParameters();  // the prolog sets them, as in the program
        ASSERT_EQ(App_StartPS(""), 1) << "the installed prolog did not run:\n" << last_messages(); }

    // The newest messages of the store, which say why a start failed.
    static std::string last_messages() {
        // The array receives pointers to the stored texts, newest at index 0. The loop counts down
        // from at most index 11, so the twelve newest messages come out oldest first, as a log
        // reads.
        const char* texts[LKD_MESSAGE_CAPACITY];
        const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
        std::string s;
        for (int i = std::min(n, 12) - 1; i >= 0; --i) s += std::string(texts[i]) + "\n";
        return s;
    }
};
// The initializer runs before main, so the environment is registered when RUN_ALL_TESTS begins.
// gtest owns the object and deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new InstalledProlog);

// Script key codes and modifier bits.
enum : int {
    kEnd = 140, kHome = 141, kLeft = 142, kUp = 143, kRight = 144, kDown = 145, kPageUp = 194, kPageDown = 195,
    kBack = 8, kReturn = 13, kDelete = 127,
};
// These are bits and may be combined. The last test also passes a bare 2, the bit between these
// two.
enum : int { kNone = 0, kControl = 1, kShift = 4 };

// Arguments that an event doesn't use stay 0. How many of them count is decided from the name
// where the event is sent.
struct Event {
    const char* name;
    int a1 = 0, a2 = 0, a3 = 0;
};
Event key(int code, int mods = kNone) { return Event{"KeyDown", code, mods}; }
Event chr(int code) { return Event{"UniChar", code}; }
Event click(int mods, int row, int column) { return Event{"LBUTTONDOWN", mods, row, column}; }

// Columns in cursor, result_cursor and the region are byte offsets in the line, not characters:
// the end of "x\xC3\xA9" is column 3.
struct EditCase {
    const char* what;
    std::string text;
    TextPos cursor;
    std::vector<Event> events;
    std::string result;
    TextPos result_cursor;
    TextPos region_start{0, 0}, region_end{0, 0};  // equal: nothing selected
};

// Puts a newline between lines and none after the last, so text that ends in a newline comes back
// unchanged: its last line is an empty one. 29 newlines are 30 empty lines and give 29 newlines
// again.
std::string text_of(TextBuffer* b) {
    std::string s;
    for (int i = 0; i < b->lines; ++i) {
        if (i) s += '\n';
        const LineBody* body = buf_line(b, i);
        s.append(LineBody_text(body), body->length);
    }
    return s;
}

bool same(const TextPos& a, const TextPos& b) { return a.line == b.line && a.column == b.column; }

// Each case makes its own buffer. The teardown kills buffers until the list is empty, so nothing
// is left to the next case even when an expectation failed.
class PrologEditing : public ::testing::TestWithParam<EditCase> {
protected:
    void TearDown() override {
        while (buf_first) buf_kill(buf_first);
    }
};

TEST_P(PrologEditing, EventsEditTheBufferAsAUserExpects) {
    const EditCase& c = GetParam();
    TextBuffer* b = buf_create("*prolog test*");
    int line;
    short column;
    buf_inserttext(b, 0, 0, c.text.data(), static_cast<int>(c.text.size()), &line, &column, 0);
    b->flags |= BUF_UNDO;  // as a loaded source has it
    Viewport* v = buf_attachview(b, 4);
    // There is no window to measure here, so the view gets its size by hand. The page cases depend
    // on these 10 rows: a page less one line is 9, which takes PageDown from row 0 to 9 and PageUp
    // from row 20 to 11.
    v->rows = 10;
    v->columns = 40;
    v->cursor = c.cursor;
    // An empty region at the cursor is the anchor for the Shift cases: Shift+click from {0, 1}
    // must select from exactly there.
    v->regionstart = v->regionend = c.cursor;
    for (const Event& e : c.events) {
        // KeyDown takes code and modifiers, UniChar one code, and the other events get three
        // arguments, zeros included. An event with another number of arguments needs its own
        // branch here.
        const int count = e.name == std::string("KeyDown") ? 2 : e.name == std::string("UniChar") ? 1 : 3;
        EXPECT_EQ(ScrEvent(v, e.name, count, e.a1, e.a2, e.a3), 0) << e.name;
    }
    EXPECT_EQ(text_of(b), c.result);
    EXPECT_TRUE(same(v->cursor, c.result_cursor)) << "cursor " << v->cursor.line << "," << v->cursor.column;
    const bool selected = !same(c.region_start, c.region_end);
    if (selected) {
        EXPECT_TRUE(same(v->regionstart, c.region_start) && same(v->regionend, c.region_end))
            << "region " << v->regionstart.line << "," << v->regionstart.column << " " << v->regionend.line << ","
            << v->regionend.column;
    } else {
        // Only the emptiness of the region is checked, not its place. A plain move may leave it
        // anywhere, so comparing it with the default {0, 0} would fail.
        EXPECT_TRUE(same(v->regionstart, v->regionend)) << "nothing selected";
    }
}

// Some rows hold rules that are easy to miss. Down from column 3 through "xy" ends at column 2 of
// "longer", so the shortened column is the one carried on. Undo works by event: after x and y, one
// Control+Z takes only y. A region is kept in text order, so Shift+Up from {1, 2} gives {0, 2} to
// {1, 2}. In the first row "b" is a literal of its own, because the hex escape before it would
// otherwise take it as another digit.
const EditCase edit_cases[] = {
    {"characters insert, UTF-8 for the others", "ab", {0, 1}, {chr('h'), chr(0xE9)}, "ah\xC3\xA9" "b", {0, 4}},
    {"Return splits the line", "abc", {0, 1}, {key(kReturn)}, "a\nbc", {1, 0}},
    {"Backspace joins with the line before", "a\nbc", {1, 0}, {key(kBack)}, "abc", {0, 1}},
    {"Backspace removes a whole UTF-8 character", "x\xC3\xA9", {0, 3}, {key(kBack)}, "x", {0, 1}},
    {"Backspace at the start does nothing", "abc", {0, 0}, {key(kBack)}, "abc", {0, 0}},
    {"Delete removes the next character", "abc", {0, 1}, {key(kDelete)}, "ac", {0, 1}},
    {"Delete at a line end joins", "ab\ncd", {0, 2}, {key(kDelete)}, "abcd", {0, 2}},
    {"Left and Right over UTF-8", "\xC3\xA9z", {0, 2}, {key(kLeft), key(kRight), key(kRight)}, "\xC3\xA9z", {0, 3}},
    {"Right goes on to the next line", "ab\ncd", {0, 2}, {key(kRight)}, "ab\ncd", {1, 0}},
    {"Down keeps the character column within the line", "abcd\nxy\nlonger", {0, 3}, {key(kDown), key(kDown)},
     "abcd\nxy\nlonger", {2, 2}},
    {"Down stays on the last line", "ab\ncd", {1, 1}, {key(kDown)}, "ab\ncd", {1, 1}},
    {"Up from the first line stays", "abc", {0, 2}, {key(kUp)}, "abc", {0, 2}},
    {"End", "  abc", {0, 3}, {key(kEnd)}, "  abc", {0, 5}},
    {"Home", "  abc", {0, 3}, {key(kHome)}, "  abc", {0, 0}},
    {"Control+End goes to the end of the last line", "ab\ncde", {0, 1}, {key(kEnd, kControl)}, "ab\ncde", {1, 3}},
    {"Control+Home goes to the start", "ab\ncde", {1, 1}, {key(kHome, kControl)}, "ab\ncde", {0, 0}},
    {"Shift+Right selects", "abcd", {0, 1}, {key(kRight, kShift), key(kRight, kShift)}, "abcd", {0, 3}, {0, 1}, {0, 3}},
    {"Shift+Up selects backwards", "abcd\nefgh", {1, 2}, {key(kUp, kShift)}, "abcd\nefgh", {0, 2}, {0, 2}, {1, 2}},
    {"Shift selection shrinks back", "abcd", {0, 1}, {key(kRight, kShift), key(kRight, kShift), key(kLeft, kShift)},
     "abcd", {0, 2}, {0, 1}, {0, 2}},
    {"a plain move drops the selection", "abcd", {0, 1}, {key(kRight, kShift), key(kRight)}, "abcd", {0, 3}},
    {"typing replaces the selection", "abcd", {0, 1}, {key(kRight, kShift), key(kRight, kShift), chr('X')}, "aXd",
     {0, 2}},
    {"Backspace deletes the selection", "abcd\nef", {1, 1}, {key(kUp, kShift), key(kBack)}, "af", {0, 1}},
    {"Control+A selects all", "ab\ncd", {0, 1}, {key('A', kControl)}, "ab\ncd", {1, 2}, {0, 0}, {1, 2}},
    {"Control+Z undoes the last event's typing", "ab", {0, 2}, {chr('x'), chr('y'), key('Z', kControl)}, "abx",
     {0, 3}},
    {"Control+Y redoes it", "ab", {0, 2}, {chr('x'), key('Z', kControl), key('Y', kControl)}, "abx", {0, 3}},
    {"PageDown moves a page less one line", std::string(29, '\n'), {0, 0}, {key(kPageDown)}, std::string(29, '\n'),
     {9, 0}},
    {"PageUp comes back", std::string(29, '\n'), {20, 0}, {key(kPageUp)}, std::string(29, '\n'), {11, 0}},
    {"a click puts the cursor in the cell", "abc\ndefgh", {0, 0}, {click(0, 1, 3)}, "abc\ndefgh", {1, 3}},
    {"a click in the margin goes to column 0", "abc\ndefgh", {0, 2}, {click(0, 1, -1)}, "abc\ndefgh", {1, 0}},
    {"a click past the line end stops at it", "abc\nde", {0, 0}, {click(0, 0, 9)}, "abc\nde", {0, 3}},
    {"Shift+click selects", "abc\ndefgh", {0, 1}, {click(kShift, 1, 2)}, "abc\ndefgh", {1, 2}, {0, 1}, {1, 2}},
    {"dragging selects", "abc\ndefgh", {0, 0}, {click(0, 0, 1), Event{"MOUSEMOVE", 0, 1, 4}}, "abc\ndefgh", {1, 4},
     {0, 1}, {1, 4}},
    {"the wheel moves view and cursor", std::string(29, '\n'), {4, 0}, {Event{"VS_LINEDOWN"}}, std::string(29, '\n'),
     {5, 0}},
};

INSTANTIATE_TEST_SUITE_P(Keys, PrologEditing, ::testing::ValuesIn(edit_cases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             // gtest accepts only letters, digits and underscores in a case name,
                             // so "Control+End" becomes "Control_End". Names must also be unique,
                             // so two descriptions may not differ in punctuation alone. The cast
                             // keeps isalnum defined for bytes above 127.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A key that the script leaves is stored in App_UndefinedKey as the key plus 256 times the
// modifiers: Shift+Q gives 81 + 4 * 256 = 1105. The left arrow is handled by the prolog and leaves
// 0. The variable is global, so it is cleared before each case and once more at the end.
TEST(PrologKeys, KeysTheScriptLeavesAreTold) {
    TextBuffer* b = buf_create("*keys*");
    Viewport* v = buf_attachview(b, 4);
    struct Case {
        int key, mods, pending;
    } cases[] = {{'Q', kNone, 'Q'}, {'Q', kShift, 'Q' + 4 * 256}, {'B', kControl, 'B' + 256}, {kLeft, kNone, 0},
                 {'S' , kControl | 2, 'S' + 3 * 256}};
    for (const Case& c : cases) {
        App_UndefinedKey = 0;
        ScrEvent(v, "KeyDown", 2, c.key, c.mods);
        EXPECT_EQ(App_UndefinedKey, c.pending) << c.key << " " << c.mods;
    }
    App_UndefinedKey = 0;
    buf_kill(b);
}

}  // namespace
