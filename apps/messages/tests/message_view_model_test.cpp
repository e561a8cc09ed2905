// The view's model over a real message ring: which messages it reads, in
// which row each stands, its colour, and the texts of copies and saves.
#include "apps/messages/message_colours.h"
#include "apps/messages/message_log_file.h"
#include "apps/messages/message_scroll.h"
#include "apps/messages/message_text.h"
#include "apps/messages/stored_message.h"
#include "lokadis/lokadis.h"
#include "tests/program_kit/full_disk.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace messages {
namespace {

// ---- Kinds and colours --------------------------------------------------

struct ColourCase {
    const char* name;
    int kind;
    Rgb shown;
    friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

class MessageColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(MessageColourTest, PostedKindGivesItsColour) {
    const ColourCase& c = GetParam();
    ASSERT_EQ(LKDMessage("Colour: ", c.name, c.kind), 1);
    // The ring is shared by all tests of the process and may hold older messages, so only the
    // front, the newest, is looked at.
    std::vector<StoredMessage> ring = read_message_ring();
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(ring.front().text, std::string("Colour: ") + c.name);
    EXPECT_EQ(message_colour(ring.front(), default_colour_table()), c.shown);
}

// Entry 0 of the default table is the white window background, yet a message of kind 0 is expected
// in black: its kind is not used as a plain index. OwnColour carries its three colour bytes within
// the kind argument and needs no table entry.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageColourTest,
    ::testing::Values(ColourCase{"Unclassified", 0, {0, 0, 0}},
                      ColourCase{"Plain", 1, {0, 0, 0}},
                      ColourCase{"Run", 2, {0, 0, 255}},
                      ColourCase{"End", 3, {128, 64, 64}},
                      ColourCase{"Warning", 4, {0, 255, 0}},
                      ColourCase{"Error", 5, {255, 0, 0}},
                      ColourCase{"UnlabelledKind", 9, {0, 0, 0}},
                      ColourCase{"OwnColour", LKD_COLOUR_KIND(0x33, 0x66, 0xCC), {0x33, 0x66, 0xCC}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageColour, OwnColourWinsOverTheTable) {
    ASSERT_EQ(LKDMessage(nullptr, "tinted", LKD_COLOUR_KIND(10, 20, 30)), 1);
    ColourTable table = default_colour_table();
    table[0xFF] = {1, 2, 3};
    // Each entry, 0xFF included, now differs from the message's own colour, so a colour taken from
    // the table would fail the test.
    for (Rgb& entry : table)
        entry = {200, 200, 200};
    EXPECT_EQ(message_colour(read_message_ring().front(), table), (Rgb{10, 20, 30}));
}

TEST(MessageColour, EditedEntryColoursItsKind) {
    ASSERT_EQ(LKDMessage(nullptr, "warned", LKD_KIND_WARNING), 1);
    ColourTable table = default_colour_table();
    // The default for warnings is {0, 255, 0}, so {1, 2, 3} can only come from the edited entry.
    table[LKD_KIND_WARNING] = {1, 2, 3};
    EXPECT_EQ(message_colour(read_message_ring().front(), table), (Rgb{1, 2, 3}));
}

TEST(MessageColour, SettingIntegerIsRedGreenBlue) {
    // Red is the highest byte: 0x12 << 16 | 0x34 << 8 | 0x56 = 0x123456. The round trip with
    // 0xFFFFFF has each channel at its largest value, where a wrong shift or mask would lose bits.
    EXPECT_EQ(colour_setting({0x12, 0x34, 0x56}), 0x123456);
    EXPECT_EQ(colour_from_setting(0x123456), (Rgb{0x12, 0x34, 0x56}));
    EXPECT_EQ(colour_setting(colour_from_setting(0xFFFFFF)), 0xFFFFFF);
}

TEST(MessageColour, SixLabelledDefaults) {
    ColourTable table = default_colour_table();
    EXPECT_EQ(table[0], (Rgb{255, 255, 255}));
    EXPECT_STREQ(colour_label(0), "Window background color");
    EXPECT_STREQ(colour_label(5), "Error messages highlighting color");
    for (int i = kUsedColours; i < kColourEntries; ++i)
        EXPECT_EQ(table[i], (Rgb{0, 0, 0})) << i;
}

// ---- Reading the ring ---------------------------------------------------

TEST(StoredMessages, NewestFirstAndAtMostTheRing) {
    // The posts are numbered 0 to capacity + 5, six more than the ring holds. They push out n0 to
    // n5 and whatever earlier tests left, so n6 is the oldest one still there.
    for (int i = 0; i < LKD_MESSAGE_CAPACITY + 6; ++i)
        ASSERT_EQ(LKDMessage("n", std::to_string(i).c_str(), LKD_KIND_PLAIN), 1);
    std::vector<StoredMessage> ring = read_message_ring();
    ASSERT_EQ(ring.size(), std::size_t(LKD_MESSAGE_CAPACITY));
    EXPECT_EQ(ring.front().text, "n" + std::to_string(LKD_MESSAGE_CAPACITY + 5));
    EXPECT_EQ(ring.back().text, "n6");
}

TEST(StoredMessages, SlotWithoutItsNulStopsAtTheTextLimit) {
    // A slot being rewritten by another program may lack its NUL for a
    // moment: the copy must stop at the slot's end.
    std::vector<char> slot(4 + LKD_MESSAGE_TEXT_LIMIT + 40, 'x');
    // The four bytes in front of the text are red, green, blue and the kind. The cast is needed
    // because 0xFF does not fit a signed char.
    slot[0] = 7, slot[1] = 8, slot[2] = 9, slot[3] = char(0xFF);
    const char* text = slot.data() + 4;
    std::vector<StoredMessage> copied = copy_messages(&text, 1);
    ASSERT_EQ(copied.size(), 1u);
    // The buffer holds 40 more x after the limit, so a copy that ran on would show as a longer
    // text.
    EXPECT_EQ(copied[0].text, std::string(LKD_MESSAGE_TEXT_LIMIT, 'x'));
    EXPECT_EQ(copied[0].kind, 0xFF);
    EXPECT_EQ(copied[0].colour, (Rgb{7, 8, 9}));
}

// ---- Rows ---------------------------------------------------------------

struct RowsCase {
    const char* name;
    // rows counts the whole rows, which set how far the view scrolls; rows_drawn may be one more,
    // for a top row cut by the window's edge.
    int messages, rows, rows_drawn;
    int moves_up;                 // Up keys pressed after counting anew
    // Index 0 is the newest message, and -1 marks a row with no message.
    std::vector<int> bottom_up;   // message index per row, bottom first
    friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }
};

class MessageRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(MessageRowsTest, RowsShowNewestAtTheBottom) {
    const RowsCase& c = GetParam();
    ViewScroll scroll = scroll_to_newest(c.messages, c.rows, 80);
    for (int i = 0; i < c.moves_up; ++i)
        scroll_by_key(scroll, ScrollKey::Up, false, c.rows);
    EXPECT_EQ(rows_bottom_up(scroll.vertical, c.rows_drawn, c.messages), c.bottom_up);
}

// With 12 messages in 4 rows the last position is 12 - 4 = 8. Two Up keys leave position 6, so the
// bottom row shows message 8 - 6 = 2. Fifty Up keys stop at position 0, where the rows hold 8 to
// 11, the oldest at the top.
INSTANTIATE_TEST_SUITE_P(
    Layout, MessageRowsTest,
    ::testing::Values(
        RowsCase{"FewMessagesFillTheLowestRows", 5, 10, 10, 0, {0, 1, 2, 3, 4, -1, -1, -1, -1, -1}},
        RowsCase{"FullWindowAtTheEnd", 12, 4, 4, 0, {0, 1, 2, 3}},
        RowsCase{"PartlyVisibleTopRowShowsTheNextOlder", 12, 4, 5, 0, {0, 1, 2, 3, 4}},
        RowsCase{"ScrolledUpTwoRows", 12, 4, 4, 2, {2, 3, 4, 5}},
        RowsCase{"ScrolledToTheOldest", 12, 4, 4, 50, {8, 9, 10, 11}},
        RowsCase{"OneHiddenMessageCanBeReached", 5, 4, 4, 1, {1, 2, 3, 4}},
        RowsCase{"NoMessages", 0, 3, 3, 1, {-1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    ScrollKey key;
    bool ctrl;
    int vertical, horizontal;   // positions after the key
    bool moved;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class ScrollKeyTest : public ::testing::TestWithParam<KeyCase> {};

// 30 messages in 10 rows, 40 columns shown of 100; the view starts at
// vertical position 10 of 0..20 and column 5 of 0..60.
TEST_P(ScrollKeyTest, KeyMovesWithinTheAxes) {
    const KeyCase& c = GetParam();
    ViewScroll scroll = scroll_to_newest(30, 10, 40);
    // Starting away from both ends leaves each key room to move, so moved is true in each case.
    // The opposite is tested in NothingMovesWhenAllMessagesShow.
    scroll.vertical.position = 10;
    scroll.horizontal.position = 5;
    EXPECT_EQ(scroll_by_key(scroll, c.key, c.ctrl, 10), c.moved);
    EXPECT_EQ(scroll.vertical.position, c.vertical);
    EXPECT_EQ(scroll.horizontal.position, c.horizontal);
}

// From position 10, a step of the 10 rows shown is enough to reach 0 or 20. Vertical keys must
// leave column 5 alone and horizontal ones position 10. Ctrl takes Left and Right to the ends, 0
// and 100 - 40 = 60.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScrollKeyTest,
    ::testing::Values(KeyCase{"End", ScrollKey::End, false, 20, 5, true},
                      KeyCase{"Home", ScrollKey::Home, false, 0, 5, true},
                      KeyCase{"Up", ScrollKey::Up, false, 9, 5, true},
                      KeyCase{"Down", ScrollKey::Down, false, 11, 5, true},
                      KeyCase{"PageUpStopsAtTheTop", ScrollKey::PageUp, false, 0, 5, true},
                      KeyCase{"PageDownStopsAtTheEnd", ScrollKey::PageDown, false, 20, 5, true},
                      KeyCase{"Left", ScrollKey::Left, false, 10, 4, true},
                      KeyCase{"CtrlLeftToColumnZero", ScrollKey::Left, true, 10, 0, true},
                      KeyCase{"Right", ScrollKey::Right, false, 10, 6, true},
                      KeyCase{"CtrlRightToTheLastColumn", ScrollKey::Right, true, 10, 60, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollKeys, NothingMovesWhenAllMessagesShow) {
    // 3 messages fit in 10 rows and the text's width in 200 columns, so 0 is the only position on
    // both axes and each key must report that nothing moved.
    ViewScroll scroll = scroll_to_newest(3, 10, 200);
    for (ScrollKey key : {ScrollKey::End, ScrollKey::Home, ScrollKey::Up, ScrollKey::Down, ScrollKey::PageUp,
                          ScrollKey::PageDown, ScrollKey::Left, ScrollKey::Right})
        EXPECT_FALSE(scroll_by_key(scroll, key, false, 10));
    EXPECT_EQ(scroll.vertical.position, 0);
    EXPECT_EQ(scroll.horizontal.position, 0);
}

// ---- Texts --------------------------------------------------------------

struct ShownCase {
    const char* name;
    std::string text;
    int from;
    std::wstring shown;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownCharactersTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownCharactersTest, ColumnsAreCharacters) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(shown_characters(c.text, c.from), c.shown);
}

// The literal is split before "e" because a hex escape takes in all hex digits that follow it.
// From column 2 it leaves three characters in five bytes. E2 opens a three-byte sequence but only
// 82 follows, so both show as Latin-1. C0 AF would be a slash in two bytes instead of one, and ED
// A0 80 a surrogate; neither is valid UTF-8, so they too show byte by byte. A start column past
// the end gives an empty text, not an error.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownCharactersTest,
    ::testing::Values(ShownCase{"Ascii", "INFO: run", 0, L"INFO: run"},
                      ShownCase{"AsciiFromColumn", "INFO: run", 6, L"run"},
                      ShownCase{"Utf8ColumnsCountCharacters", "Gr\xC3\xB6\xC3\x9F" "e", 2, L"\u00F6\u00DFe"},
                      ShownCase{"CutSequenceAtTheEnd", "ab\xE2\x82", 0, L"ab\u00E2\u0082"},
                      ShownCase{"Latin1ByteInside", "caf\xE9 ok", 0, L"caf\u00E9 ok"},
                      ShownCase{"OverlongSlash", "\xC0\xAF", 0, L"\u00C0\u00AF"},
                      ShownCase{"Surrogate", "\xED\xA0\x80", 0, L"\u00ED\u00A0\u0080"},
                      ShownCase{"FourByteCharacter", "x\xF0\x9F\x98\x80y", 1, L"\U0001F600y"},
                      ShownCase{"PastTheEnd", "abc", 7, L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessagesText, OldestFirstWithTheGivenLineEnd) {
    // The kinds differ on purpose of the check: they must leave no trace in the text. The last
    // message gets a line end too, and an empty list gives an empty text without one.
    std::vector<StoredMessage> newest_first = {{"third", 1, {}}, {"second", 4, {}}, {"first", 5, {}}};
    EXPECT_EQ(messages_text(newest_first, "\n"), "first\nsecond\nthird\n");
    EXPECT_EQ(messages_text(newest_first, "\r\n"), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(messages_text({}, "\n"), "");
}

// ---- Saving -------------------------------------------------------------

std::string folder() { return std::getenv("PELLIX_TEST_ROOT") ? std::getenv("PELLIX_TEST_ROOT") : "/tmp"; }

// Binary mode keeps the line ends as they are in the file. A file that can't be opened reads as an
// empty text.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SaveMessages, FileHoldsAllMessagesOldestFirstEndingWithTheReport) {
    LKDMessage("A: ", "one", LKD_KIND_RUN);
    LKDMessage("A: ", "two", LKD_KIND_ERROR);
    std::string path = folder() + "/saved.log";
    ASSERT_TRUE(save_messages(path));
    // The ring is read after the save because save_messages posts a report of its own, which the
    // file must hold as its last line. The comparison covers the whole ring, since earlier tests
    // may have left messages there.
    std::vector<StoredMessage> ring = read_message_ring();
    std::string expected;
    for (auto m = ring.rbegin(); m != ring.rend(); ++m)
        expected += m->text + "\n";
    EXPECT_EQ(file_text(path), expected);
    // The report is a ring message and cut at the text limit, so this search needs a path short
    // enough to fit with its line's opening words.
    EXPECT_NE(expected.find("A: one\nA: two\nINFO: Saving Messages to file: " + path + "\n"), std::string::npos);
}

TEST(SaveMessages, BlankNameIsReportedAndWritesNothing) {
    // Setting the counter to 0 lets the test see exactly one warning below, whatever was posted
    // before.
    LKDMsgInfo()->warnings = 0;
    EXPECT_FALSE(save_messages(""));
    std::vector<StoredMessage> ring = read_message_ring();
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(ring.front().text, "ERROR: Can't save images into blank file name");
    // The text begins with ERROR, but the message is posted as a warning and so counts among the
    // warnings.
    EXPECT_EQ(ring.front().kind, LKD_KIND_WARNING);
    EXPECT_EQ(LKDMsgInfo()->warnings, 1);
}

TEST(SaveMessages, FileThatCannotBeCreatedIsReported) {
    std::string path = folder() + "/no-such-folder/saved.log";
    EXPECT_FALSE(save_messages(path));
    std::vector<StoredMessage> ring = read_message_ring();
    ASSERT_GE(ring.size(), 2u);
    // The failure is posted after the report that saving began, so it is ring[0] and the report
    // ring[1]. Both expected texts are cut like the ring's own, as a long test folder could push
    // them past the limit.
    EXPECT_EQ(ring[0].text,
              ("ERROR: Can't create the file: " + path + ": No such file or directory").substr(0, LKD_MESSAGE_TEXT_LIMIT));
    EXPECT_EQ(ring[1].text, ("INFO: Saving Messages to file: " + path).substr(0, LKD_MESSAGE_TEXT_LIMIT));
    EXPECT_EQ(ring[1].kind, LKD_KIND_RUN);
}

// A save onto a full disk is reported with its cause, a full disk as "disk
// full", and the older file stays. The full disk is a small file system
// of a run of its own: this case runs itself again there.
TEST(SaveMessages, AFileOntoAFullDiskIsReportedWithTheCauseAndTheOlderFileStays) {
    const std::map<std::string, std::string> older{{"m.log", "the older log\n"}};
    // The folder is set only in the nested run on the full disk. The outer run gets null here and
    // goes on to start that nested run.
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        const std::string path = std::string(full) + "/m.log";
        EXPECT_FALSE(save_messages(path));
        std::vector<StoredMessage> ring = read_message_ring();
        ASSERT_FALSE(ring.empty());
        // As much as a message's 100 bytes hold: the folder's short name
        // leaves room for the cause.
        EXPECT_EQ(ring[0].text, ("ERROR: Can't create the file: " + path + ": disk full (No space left on device)")
                                    .substr(0, LKD_MESSAGE_TEXT_LIMIT));
        // The comparison above would also hold if the cut fell before the cause; this makes sure
        // that "disk full" is really in the message.
        EXPECT_NE(ring[0].text.find(path + ": disk full"), std::string::npos);
        return;
    }
    std::string why;
    // The process id keeps runs at the same time apart, and the name stays short because the path
    // shares the message's bytes with the cause.
    const std::string full = folder() + "/f" + std::to_string(getpid());
    const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
        "SaveMessages.AFileOntoAFullDiskIsReportedWithTheCauseAndTheOlderFileStays", full, older, 0, {}, &why);
    // The folders are removed before the skip and the checks, so that they go whatever the
    // outcome.
    for (const char* made : {"", ".seed", ".after"})
        std::filesystem::remove_all(full + made);
    if (!run)
        GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 0) << run->output;
    // The whole map is compared, so a further file in it would fail the test just as a changed
    // m.log would.
    EXPECT_EQ(run->after, older);
}

}  // namespace
}  // namespace messages
