// The desktop services with stand-ins for xdg-open, xdg-mime and a reader
// on the PATH: what they are started with shows that every word reaches
// them as one argument, never through a shell.
#include "apps/guidara/document_launcher.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include "build_paths.h"

namespace guidara {
namespace {

using testing::BinRoot;
using testing::TestRoot;

const std::string kTests = std::string(PELLIX_SOURCE_DIR) + "/apps/guidara/tests";

class DesktopLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SetUpWorld();
        // One recording script stands in for both xdg-open and reader, so a start through either
        // ends up in the same log.
        std::filesystem::create_symlink(kTests + "/record_words.sh", BinRoot() + "/xdg-open");
        std::filesystem::create_symlink(kTests + "/record_words.sh", BinRoot() + "/reader");
        std::filesystem::create_symlink(kTests + "/fake_xdg_mime.sh", BinRoot() + "/xdg-mime");
        setenv("PATH", (BinRoot() + ":" + std::getenv("PATH")).c_str(), 1);
        setenv("RECORD_LOG", Log().c_str(), 1);
        setenv("FAKE_PDF_ENTRY", "reader.desktop", 1);
        setenv("FAKE_BROWSER_ENTRY", "browser.desktop", 1);
        launcher = DesktopLauncher();
    }
    std::string Log() const { return TestRoot() + "/words.log"; }
    // The words of the first recorded start; the program runs detached,
    // so it is waited for.
    std::vector<std::string> RecordedWords() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string text = testing::ReadFile(Log());
            // The end marker shows that the record is complete. Without waiting for it, a log
            // caught half written would yield too few words.
            if (text.find("--end--\n") != std::string::npos) {
                std::vector<std::string> words;
                std::istringstream lines(text);
                for (std::string line; std::getline(lines, line) && line != "--end--";)
                    words.push_back(line);
                return words;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A text no case expects, so a start that never happened fails visibly instead of looking
        // like a start without words.
        return {"(nothing recorded)"};
    }
    DocumentLauncher launcher;
};

TEST_F(DesktopLauncherTest, ShellOpenGivesTheFileAsOneWord) {
    // The name holds blanks, a semicolon, quotes and a command substitution. Passed through a
    // shell it would fall apart and create "pwned" in the working directory.
    std::string file = TestRoot() + "/a b; $(touch pwned) 'q'.pdf";
    testing::WriteFile(file, "");
    // Results above 32 count as started and those up to 31 as failure. The parameters "page=2" do
    // not reach xdg-open: the record holds the file alone.
    EXPECT_GT(launcher.shell_open(file, "page=2"), 32);
    EXPECT_EQ(RecordedWords(), std::vector<std::string>{file});
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(DesktopLauncherTest, ShellOpenOfAMissingFileFails) {
    EXPECT_LE(launcher.shell_open(TestRoot() + "/none.pdf", ""), 31);
}

// xdg-open would start and fail unseen: without a program for the type
// or the address nothing is started and the caller hears of it.
TEST_F(DesktopLauncherTest, NothingTakesTheDocumentOrTheAddress) {
    unsetenv("FAKE_PDF_ENTRY");
    unsetenv("FAKE_BROWSER_ENTRY");
    std::string file = TestRoot() + "/manual.pdf";
    testing::WriteFile(file, "");
    EXPECT_EQ(launcher.shell_open(file, ""), 31);
    EXPECT_EQ(launcher.open_url("https://127.0.0.1:9/about.php"), 31);
    EXPECT_FALSE(std::filesystem::exists(Log()));
}

TEST_F(DesktopLauncherTest, CommandsAreSplitByTheirQuotes) {
    // Quotes group words and are removed, while "$HOME;ls" arrives as typed, neither expanded nor
    // split. The program's own name is not among the recorded words.
    EXPECT_GT(launcher.run("reader /A \"page=3\" \"/x y/z.pdf\" $HOME;ls"), 31);
    EXPECT_EQ(RecordedWords(), (std::vector<std::string>{"/A", "page=3", "/x y/z.pdf", "$HOME;ls"}));
    EXPECT_LT(launcher.run("no-such-program-here x"), 32);
}

TEST_F(DesktopLauncherTest, WebAddressesOpenOnTheDesktop) {
    EXPECT_GT(launcher.open_url("http://127.0.0.1:9/doc/about.php?a=1&b=2"), 32);
    EXPECT_EQ(RecordedWords(), std::vector<std::string>{"http://127.0.0.1:9/doc/about.php?a=1&b=2"});
}

TEST_F(DesktopLauncherTest, HelpDocumentsOpenOnTheDesktop) {
    // Only the file is handed on; the word to look up does not appear in the record.
    launcher.help(TestRoot() + "/old.hlp", "\\hbox");
    EXPECT_EQ(RecordedWords(), std::vector<std::string>{TestRoot() + "/old.hlp"});
}

TEST_F(DesktopLauncherTest, AssociatedProgramComesFromTheDesktopEntry) {
    // The entry is looked up in the applications folder under XDG_DATA_HOME. From its Exec line
    // only the program is taken: the quotes keep the blank in the path, and the "%U" is dropped.
    setenv("XDG_DATA_HOME", (TestRoot() + "/data").c_str(), 1);
    setenv("FAKE_PDF_ENTRY", "acroread.desktop", 1);
    testing::WriteFile(TestRoot() + "/data/applications/acroread.desktop",
                       "[Desktop Entry]\nName=Adobe Reader\nExec=\"/opt/Adobe Reader/bin/acroread\" %U\n");
    EXPECT_EQ(launcher.find_executable(TestRoot() + "/x.pdf"), "/opt/Adobe Reader/bin/acroread");
    // An entry whose file does not exist gives an empty path.
    setenv("FAKE_PDF_ENTRY", "unknown.desktop", 1);
    EXPECT_EQ(launcher.find_executable(TestRoot() + "/x.pdf"), "");
}

}  // namespace
}  // namespace guidara
