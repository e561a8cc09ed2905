// Guidara over the installation as the build leaves it, for a new user:
// the word index and keyword files made from this machine's TeX Live
// manuals, the collection and the guide of the installed private INI.
#include "apps/guidara/downloader.h"
#include "apps/guidara/settings.h"
#include "apps/guidara/ui/main_dialog.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include "build_paths.h"

namespace guidara {
namespace {

// Filled by the launcher's lambdas, which capture nothing; documents and commands go here, web
// addresses into urls.
std::vector<std::string> opened;
std::vector<std::string> urls;

// Every start reports 42, a success, without starting anything. Commands get the prefix "run ",
// which keeps them apart from documents, recorded as file#parameters.
DocumentLauncher RecordingLauncher() {
    return DocumentLauncher{[](const std::string& command) {
                                opened.push_back("run " + command);
                                return 42;
                            },
                            [](const std::string& file, const std::string& parameters) {
                                opened.push_back(file + "#" + parameters);
                                return 42;
                            },
                            [](const std::string&, const std::string&) {},
                            [](const std::string&) { return std::string(); },
                            [](const std::string& url) {
                                urls.push_back(url);
                                return 42;
                            }};
}

class InstalledDocumentation : public ::testing::Test {
protected:
    void SetUp() override {
        // Uses the installation the build made instead of a world written by the test. It is set
        // first, because the index and the settings below are found through the environment.
        setenv("PELLIX_TEXMF_INI", (std::string(PELLIX_TEXMF_DIR) + "/TEXMF.INI").c_str(), 1);
        pellix::testing::Start_Wx_Toolkit("guidara_installation_tests");
        const std::string index_path = FindWordIndex();
        // A failed ASSERT leaves SetUp here and skips the test body, but TearDown still runs, with
        // frame still null.
        ASSERT_FALSE(index_path.empty()) << "the build makes the word index";
        ASSERT_EQ(OpenWordIndex(index, index_path), 1);
        OpenContext context;
        context.settings = LoadSettings(FindPrivateIni(std::string(PELLIX_BINARY_DIR) + "/apps/guidara/guidara"));
        context.launcher = RecordingLauncher();
        frame = new wxFrame(nullptr, wxID_ANY, "test");
        dialog = new MainDialog(frame, context.settings, index, context);
        dialog->Prepare(true);
        frame->Show();
        // Cleared last, so that anything started while the dialog was being prepared does not
        // count as a test's own start.
        opened.clear();
        urls.clear();
    }
    void TearDown() override {
        // Null when SetUp stopped before making the window. Top-level wx windows are disposed of
        // with Destroy, not with delete.
        if (frame)
            frame->Destroy();
        CloseWordIndex(index);
    }
    // Hands the event straight to the dialog's handlers. ProcessEvent returns after they have run,
    // so the recorded starts can be checked on the next line.
    void Press(int id) {
        wxCommandEvent press(wxEVT_BUTTON, id);
        dialog->GetEventHandler()->ProcessEvent(press);
    }

    WordIndex index;
    wxFrame* frame = nullptr;
    MainDialog* dialog = nullptr;
};

TEST_F(InstalledDocumentation, ListsKeywordsFindsUsepackageAndOpensAManualAtItsPage) {
    // A set, so repeated entries count once and the size below is the number of different
    // keywords.
    std::set<std::string> keywords;
    for (unsigned i = 0; i < dialog->keywords()->GetCount(); ++i)
        keywords.insert(dialog->keywords()->GetString(i).utf8_string());
    EXPECT_GT(keywords.size(), 100u) << "the manuals' commands and environments";
    EXPECT_EQ(keywords.count(".PLX.Help"), 0u) << "command keywords stay out of the list";
    // From the keyword file of a manual of the collection (iftex's).
    EXPECT_EQ(keywords.count("\\RequireLuaTeX"), 1u);

    // SetValue sends a text event, as typing would, and that makes the dialog search for the word.
    dialog->edit()->SetValue("\\usepackage");
    EXPECT_EQ(dialog->keywords()->GetStringSelection(), "\\usepackage");
    ASSERT_GT(dialog->destinations()->GetCount(), 0u) << "manuals that name \\usepackage";
    dialog->destinations()->SetSelection(0);
    const std::string line = dialog->destinations()->GetString(0).utf8_string();
    Press(kGoTo);
    ASSERT_EQ(opened.size(), 1u) << line;
    const std::string file = opened[0].substr(0, opened[0].find('#'));
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << opened[0];
    // Five characters after the "#" are compared, as the page number depends on the installed
    // manual: "page=12" passes as "page=".
    EXPECT_EQ(opened[0].substr(opened[0].find('#') + 1, 5), "page=") << opened[0];
}

// The package manuals an author looks up are indexed, however many
// manuals the tree holds, and a package's name typed as a plain word finds
// its command.
TEST_F(InstalledDocumentation, TypingHyperrefFindsItsCommandInItsManual) {
    std::string why;
    // Goes through real key presses instead of SetValue, so the word is searched for while it is
    // still incomplete.
    ASSERT_TRUE(pellix::testing::Press_Keys_In(dialog->edit(), {"h", "y", "p", "e", "r", "r", "e", "f"}, &why)) << why;
    // The keys arrive through the event loop. Waiting for the exact text makes sure the last
    // letter is in before the selection is read.
    ASSERT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return dialog->edit()->GetValue() == "hyperref"; }, 30));
    EXPECT_EQ(dialog->keywords()->GetStringSelection().utf8_string(), "\\hyperref");
    bool in_its_manual = false;
    for (unsigned i = 0; i < dialog->destinations()->GetCount(); ++i)
        in_its_manual = in_its_manual ||
                        dialog->destinations()->GetString(i).utf8_string().starts_with("latex/hyperref/hyperref-doc.pdf#page=");
    EXPECT_TRUE(in_its_manual) << "hyperref's manual is indexed";
}

// A package's name typed finds the package's own manuals first, ahead of
// the places of a command of that name in other manuals, and Go To opens
// the first of them.
TEST_F(InstalledDocumentation, APackagesNameFindsItsManualsFirst) {
    struct Case {
        const char* typed;
        const char* first;     // the first place
        const char* among;     // a manual among the package's places
    };
    // The first place and the manual among them may differ: for "graphics", grfguide.pdf has to
    // lead, while graphics.pdf need only appear somewhere in the package's block.
    const Case cases[] = {
        {"geometry", "latex/geometry/geometry.pdf", "latex/geometry/geometry.pdf"},
        {"graphics", "latex/graphics/grfguide.pdf", "latex/graphics/graphics.pdf"},
        {"hyperref", "latex/hyperref/hyperref-doc.pdf", "latex/hyperref/hyperref-doc.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // ChangeValue sends no text event, so emptying the field starts no search of its own and
        // the next word is typed into a blank field.
        dialog->edit()->ChangeValue("");
        std::string why;
        ASSERT_TRUE(pellix::testing::Type_Into_Field(dialog->edit(), c.typed, &why)) << why;
        std::vector<std::string> places;
        for (unsigned i = 0; i < dialog->destinations()->GetCount(); ++i)
            places.push_back(dialog->destinations()->GetString(i).utf8_string());
        ASSERT_FALSE(places.empty());
        SCOPED_TRACE(::testing::PrintToString(places));
        // The closing slash keeps a folder whose name merely begins the same way from matching.
        const std::string folder = std::filesystem::path(c.first).parent_path().string() + "/";
        EXPECT_EQ(places[0].substr(0, places[0].find('#')), c.first);
        // The package's places come together, before any other manual's.
        const auto others = std::find_if(places.begin(), places.end(),
                                         [&](const std::string& line) { return !line.starts_with(folder); });
        // others is the first place outside the package's folder; none after it may lead back in.
        // If there is no such place, the range is empty and the check holds.
        EXPECT_TRUE(std::none_of(others, places.end(), [&](const std::string& line) { return line.starts_with(folder); }));
        EXPECT_TRUE(std::any_of(places.begin(), others,
                                [&](const std::string& line) { return line.starts_with(c.among); }));
        // Starts from earlier rows would otherwise add up. No place is selected here, so Go To has
        // to take the first one by itself.
        opened.clear();
        Press(kGoTo);
        ASSERT_EQ(opened.size(), 1u);
        // Only file names are compared: the list shows a path relative to the documentation
        // folder, while the launcher is given the file's own path.
        EXPECT_EQ(std::filesystem::path(opened[0].substr(0, opened[0].find('#'))).filename(),
                  std::filesystem::path(c.first).filename());
    }
}

TEST_F(InstalledDocumentation, GuideAndServerButtonsLeadToShippedPlaces) {
    Press(kHowToButton);
    ASSERT_EQ(opened.size(), 1u);
    // The fragment contains no slash, so it stays part of the last path element and is checked
    // together with the file name.
    EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "guide.html#how-to");
    Press(kServerButton);
    ASSERT_EQ(urls.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(urls[0].rfind("https://", 0), 0u) << urls[0];
    EXPECT_EQ(urls[0], DocumentServerPage());
}

}  // namespace
}  // namespace guidara
