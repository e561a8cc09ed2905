/*
 * Runs command texts through ExecuteCommand over a collection of two documents and checks whether
 * the window shows, what the edit field and the keyword selection become, and which document is
 * started. The fixture builds the test's world, the keywords and a launcher that records starts in
 * a shared list, so a case compares both the returned view and that list. Bookmark commands are
 * read back through the bookmark functions. The window placement cases need none of this: they
 * write stored values to a registry file, or save a placement, and load it for a 1600 by 1200
 * screen.
 */
#include "apps/guidara/bookmarks.h"
#include "apps/guidara/commands.h"
#include "apps/guidara/window_placement.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

namespace guidara {
namespace {

using testing::DocRoot;
using testing::MessageSeen;

// The launcher's lambdas capture nothing and write here, so the list has to be cleared before each
// case or the starts of an earlier one would be compared too.
std::vector<std::string> opened;

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SetUpWorld();
        testing::MakeParentFolders(testing::UserIni());
        opened.clear();
        for (const char* name : {"guide.pdf", "howto.pdf"}) {
            Document document;
            document.title = name;
            document.path = DocRoot() + "/" + name;
            testing::WriteFile(document.path, "%PDF-1.4\nstartxref\n");
            collection.documents.push_back(document);
        }
        // The last argument is the document's position in the collection: 0 is guide.pdf, 1 is
        // howto.pdf. ".PLX.Help" gets howto.pdf first on purpose, so that its oldest destination
        // differs from the first document.
        AddKeyword(collection.keywords, "single", "sec3", 0);
        AddKeyword(collection.keywords, "multi", "a", 0);
        AddKeyword(collection.keywords, "multi", "b", 1);
        AddKeyword(collection.keywords, ".PLX.Help", "first", 1);
        AddKeyword(collection.keywords, ".PLX.Help", "second", 0);
        // The expected keyword numbers are positions in this list: "multi" is 0, "single" 1 and
        // "\\hbox" 2. ".PLX.Help" is left out, so running it selects nothing and gives -1.
        keyword_list = {"multi", "single", "\\hbox"};
        // The first and last callables answer 2, which is in the range the launcher uses for
        // failure (up to 31). Only a start through the second one succeeds, with 42, and is
        // recorded.
        context.launcher = DocumentLauncher{[](const std::string&) { return 2; },
                                            [](const std::string& file, const std::string& parameters) {
                                                opened.push_back(file + "#" + parameters);
                                                return 42;
                                            },
                                            [](const std::string&, const std::string&) {},
                                            [](const std::string&) { return std::string(); },
                                            [](const std::string&) { return 2; }};
    }
    // Works on the fixture's own members, so a second call within one case sees what the first one
    // left behind.
    CommandView Run(const std::string& command) {
        return ExecuteCommand(collection, index, keyword_list, context, command);
    }
    Collection collection;
    WordIndex index;
    std::vector<std::string> keyword_list;
    OpenContext context;
};

struct CommandCase {
    const char* name;
    const char* command;
    bool show_window;
    const char* edit;  // NULL: the edit field is left alone
    // Position in keyword_list that ends up selected, -1 for none.
    int keyword;
    std::vector<std::string> opened;  // "@" stands for the documentation root
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class Commands : public CommandsTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, ShowSearchOrOpen) {
    const CommandCase& c = GetParam();
    CommandView view = Run(c.command);
    EXPECT_EQ(view.show_window, c.show_window);
    // A null edit expects both the flag to be off and the text to be empty; the two are checked
    // apart because an empty text alone would not tell "left alone" from "cleared".
    EXPECT_EQ(view.edit_set, c.edit != nullptr);
    EXPECT_EQ(view.edit_text, c.edit ? c.edit : "");
    EXPECT_EQ(view.keyword, c.keyword);
    std::vector<std::string> expected;
    // Taken by value because replace changes the string: "@/guide.pdf#sec3" becomes DocRoot()
    // followed by "/guide.pdf#sec3".
    for (std::string line : c.opened)
        expected.push_back(line.replace(0, 1, DocRoot()));
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(view.opened, !expected.empty());
}

// Leading marks are dropped from the edit text but its case is kept: "?SIN" leaves "SIN" and still
// selects "single" at 1. "HBOX" reaches "\\hbox" although the backslash is not typed. The window
// stays hidden in the rows that open a document.
INSTANTIATE_TEST_SUITE_P(
    Texts, Commands,
    ::testing::Values(CommandCase{"Empty", "", true, nullptr, -1, {}},
                      CommandCase{"MarksOnly", "?#", true, nullptr, -1, {}},
                      CommandCase{"KeywordWithOneDestinationOpens", "#single", false, "single", 1, {"@/guide.pdf#sec3"}},
                      CommandCase{"PrefixFindsTheKeyword", "?SIN", false, "SIN", 1, {"@/guide.pdf#sec3"}},
                      CommandCase{"SeveralDestinationsAreListed", "multi", true, "multi", 0, {}},
                      CommandCase{"IndexedWordIsListed", "?#\\hb", true, "\\hb", 2, {}},
                      CommandCase{"PlainWordFindsItsCommand", "HBOX", true, "HBOX", 2, {}},
                      CommandCase{"NoMatchShowsTheKeyword", "zzz", true, "zzz", -1, {}},
                      CommandCase{"DotKeywordOpensItsOldestDestination", ".plx.help", false, nullptr, -1,
                                  {"@/howto.pdf#first"}},
                      CommandCase{"UnknownDotKeywordIsSearched", ".none", true, ".none", -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sorted, as the list shows them; the oldest destination (guide.pdf#a,
// added first) marked wherever sorting puts it.
TEST_F(CommandsTest, SeveralDestinationsAreListedWithTheOldestMarked) {
    CommandView view = Run("multi");
    EXPECT_EQ(view.destinations.lines, (std::vector<std::string>{DocRoot() + "/guide.pdf#a", DocRoot() + "/howto.pdf#b"}));
    EXPECT_EQ(view.destinations.oldest, 0);
}

TEST_F(CommandsTest, BookmarkCommandWritesTheBookmarkAndOpensNothing) {
    // The label ends at the first "="; the destination has one of its own, so "guide.pdf#page=3"
    // has to survive whole.
    CommandView view = Run("@Guide, chapter 3=guide.pdf#page=3");
    EXPECT_FALSE(view.show_window);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(BookmarkLabels(), std::vector<std::string>{"Guide, chapter 3"});
    // Labels are looked up without regard to case.
    EXPECT_EQ(BookmarkDestination("guide, CHAPTER 3"), "guide.pdf#page=3");
    EXPECT_TRUE(MessageSeen("Define Global BookMark: Guide, chapter 3=guide.pdf#page=3"));

    // Without a "=" there is nothing to store: the command is reported as an error and the count
    // stays at the one bookmark made above.
    Run("@NoDestination");
    EXPECT_TRUE(MessageSeen("ERROR: Bookmark without destination: @NoDestination"));
    EXPECT_EQ(BookmarkLabels().size(), 1u);
    EXPECT_TRUE(DeleteBookmark("Guide, chapter 3"));
    EXPECT_TRUE(BookmarkLabels().empty());
}

TEST(Bookmarks, RootTakesTheFirstThreePlaces) {
    // The fourth "%s" stays as it is: three places become "/r", which gives "/r/doc//r/x/r", and
    // the remaining "%s" follows unchanged.
    EXPECT_EQ(ExpandBookmark("%s/doc/%s/x%s%s", "/r"), "/r/doc//r/x/r%s");
    EXPECT_EQ(ExpandBookmark("guide.pdf#page=3", "/r"), "guide.pdf#page=3");
}

struct Placement {
    const char* name;
    // Names and texts as they stand in the registry file; a name that is absent leaves its default
    // in force.
    std::vector<std::pair<const char*, const char*>> stored;
    WindowPlacement expected;
};

void PrintTo(const Placement& c, std::ostream* out) { *out << c.name; }

class Placements : public ::testing::TestWithParam<Placement> {};

TEST_P(Placements, StayOnTheScreen) {
    testing::SetUpWorld();
    // XDG_CONFIG_HOME must be set, as a std::string cannot be built from a null pointer.
    std::string registry = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/registry.ini";
    std::string text = "[HKEY_CURRENT_USER\\Software\\Pellix\\Guidara]\n";
    for (auto [name, value] : GetParam().stored)
        text += std::string(name) + "=" + value + "\n";
    testing::WriteFile(registry, text);
    WindowPlacement p = LoadWindowPlacement(1600, 1200);
    const WindowPlacement& e = GetParam().expected;
    // Compared as lists so that a failure prints all four numbers together.
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}), std::vector<int>({e.x, e.y, e.width, e.height}));
}

// Sizes are held between 100 and the screen, so 50 becomes 100 and 5000 becomes 1600. A position
// may be negative, but stops 128 short of the far edge: 1600 - 128 = 1472 and 1200 - 128 = 1072.
// "12px" is refused as a whole, not read as 12, and x falls back to 100.
INSTANTIATE_TEST_SUITE_P(
    Stored, Placements,
    ::testing::Values(Placement{"Defaults", {}, {100, 150, 1400, 900}},
                      Placement{"Saved", {{"Width", "640"}, {"Height", "480"}, {"xPos", "-20"}, {"yPos", "30"}}, {-20, 30, 640, 480}},
                      Placement{"TooSmall", {{"Width", "50"}, {"Height", "99"}}, {100, 150, 100, 100}},
                      Placement{"TooLarge", {{"Width", "5000"}, {"Height", "1201"}}, {100, 150, 1600, 1200}},
                      Placement{"OffTheRightAndBottom", {{"xPos", "1500"}, {"yPos", "5000"}}, {1472, 1072, 1400, 900}},
                      Placement{"NotNumbers", {{"Width", "wide"}, {"xPos", "12px"}}, {100, 150, 1400, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacementStore, SavedPlacementComesBack) {
    testing::SetUpWorld();
    // The values lie within the limits for the screen given below, so loading has no reason to
    // adjust them.
    ASSERT_TRUE(SaveWindowPlacement({7, 8, 900, 700}));
    WindowPlacement p = LoadWindowPlacement(1600, 1200);
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}), std::vector<int>({7, 8, 900, 700}));
}

}  // namespace
}  // namespace guidara
