// The update check: where its settings come from, the local package index,
// the server's reply and the questions it leads to, and the start of the
// setup program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/fetchy/launch_setup.h"
#include "apps/fetchy/package_index.h"
#include "apps/fetchy/update_settings.h"
#include "apps/fetchy/xref_reply.h"
#include "recording_ui.h"
#include "test_folder.h"

namespace fetchy_test {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders first, because ofstream does not. Binary mode keeps "\r\n" in the
// test data as written, and the temporary stream closes at the end of the statement, so the file
// is complete when the call returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string: the read yields nothing and no error is
// raised. LaunchTest::Arguments relies on this when the list never appears.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UpdateFolderTest : public testing::Test {
protected:
    // The tests use "bin" as the program's folder, one level below root_, so that there is a
    // folder above it to search.
    void SetUp() override {
        fs::create_directories(root_ / "bin");
    }

    // Must stay declared before root_, which is initialised from it. Members are built in
    // declaration order.
    TestFolder test_folder_{"fetchy-update"};
    const fs::path root_ = test_folder_.path();
};

TEST_F(UpdateFolderTest, SettingsComeFromTheNearestSetupIniAbove) {
    WriteFile(root_ / "SETUP.INI",
              "[Info]\nXRef=http://127.0.0.1:8/xref\nId=site 7/a\n"
              "TEXMFNETMAP=%s\\net\\%s.map%d\n");
    // Makes the folder "bin/tools" exist without giving it a setup INI, so the search has to climb
    // two levels to reach root_.
    WriteFile(root_ / "bin" / "tools" / "other.ini", "");
    const fetchy::UpdateSettings settings =
        fetchy::LoadUpdateSettings((root_ / "bin" / "tools").string());

    EXPECT_EQ(settings.setup_ini, (root_ / "SETUP.INI").string());
    EXPECT_EQ(settings.setup_folder, root_.string());
    // The identifier "site 7/a" is escaped as a query value: the space becomes %20 and the slash
    // %2F.
    EXPECT_EQ(settings.xref_url, "http://127.0.0.1:8/xref?request=site%207%2Fa");
    // Each %s is the folder; other % sequences are plain text.
    EXPECT_EQ(settings.index_path, root_.string() + "/net/" + root_.string() + ".map%d");
}

// Both folders hold a SETUP.INI with a different XRef, so the URL tells which one was read. The
// search must stop at the first hit.
TEST_F(UpdateFolderTest, OwnFolderComesBeforeTheFolderAbove) {
    WriteFile(root_ / "SETUP.INI", "[Info]\nXRef=http://above/x\n");
    WriteFile(root_ / "bin" / "SETUP.INI", "[Info]\nXRef=http://own/x\n");
    const fetchy::UpdateSettings settings = fetchy::LoadUpdateSettings((root_ / "bin").string());
    EXPECT_EQ(settings.setup_folder, (root_ / "bin").string());
    // rfind with start position 0 can only match at the beginning, so it serves as a prefix test
    // here and in the tests below.
    EXPECT_EQ(settings.xref_url.rfind("http://own/x?request=", 0), 0u);
}

TEST_F(UpdateFolderTest, WithoutSetupIniTheDefaultsHold) {
    // /tmp and / hold no SETUP.INI on a test machine.
    ASSERT_FALSE(fs::exists(root_.parent_path() / "SETUP.INI"));
    // With no INI found, setup_folder stays the program's folder, and the default index pattern is
    // expanded with it.
    const fetchy::UpdateSettings settings = fetchy::LoadUpdateSettings((root_ / "bin").string());
    EXPECT_EQ(settings.setup_ini, "");
    EXPECT_EQ(settings.setup_folder, (root_ / "bin").string());
    EXPECT_EQ(settings.xref_url,
              std::string(fetchy::kDefaultXRefUrl) + "?request=" + fetchy::kDefaultInstallationId);
    EXPECT_EQ(settings.index_path, (root_ / "bin").string() + "/Update/ls-R.net");
}

TEST(SplitFieldsTest, CutsAtEveryColonAndCountsBeyondTheMaximum) {
    std::string_view fields[3];
    // Five colons make six fields, the first one empty because the text starts with a colon. Only
    // three fit the array, yet the return value still counts all six, so a caller can tell that a
    // line was longer than its array.
    EXPECT_EQ(fetchy::SplitFields(":amsmath:2.1:x:17:y", fields, 3), 6);
    EXPECT_EQ(fields[0], "");
    EXPECT_EQ(fields[1], "amsmath");
    EXPECT_EQ(fields[2], "2.1");
    EXPECT_EQ(fetchy::SplitFields("no colon", fields, 3), 1);
    EXPECT_EQ(fields[0], "no colon");
    // A colon at the end opens one more field, which is empty: "a:" gives "a" and "".
    EXPECT_EQ(fetchy::SplitFields("a:", fields, 3), 2);
    EXPECT_EQ(fields[1], "");
}

// An installation: SETUP.INI beside the program with [Installed] entries and
// the local package index in its default place.
class InstallationTest : public UpdateFolderTest {
protected:
    // Writes the files first and loads the settings last, because loading looks for SETUP.INI on
    // disk. The INI lies in "bin", so setup_folder is "bin" and the default index path is the one
    // written here. `installed` must be whole "key=value" lines, as it is appended right after the
    // [Installed] heading. An empty `index` means that no index file is made.
    void Install(const std::string& index, const std::string& installed) {
        WriteFile(root_ / "bin" / "SETUP.INI",
                  "[Info]\nXRef=http://x/y\n[Installed]\n" + installed);
        if (!index.empty())
            WriteFile(root_ / "bin" / "Update" / "ls-R.net", index);
        settings_ = fetchy::LoadUpdateSettings((root_ / "bin").string());
    }

    fetchy::UpdateSettings settings_;
    RecordingUi ui_;
};

// The index revision is 40. In a package line the field after "pkg" is the package's own revision
// (12, 30 and 5), which is compared with the number after the comma in an [Installed] value. The
// last two lines are not complete package lines and must be skipped without spoiling the rest.
const char kIndex[] =
    "% network package index\n"
    "%revision=40\n"
    ":amsmath:1.0:pkg:12:\n"
    ":graphics:1.0:pkg:30:\n"
    ":tools:1.0:pkg:5:\n"
    "not a package line\n"
    ":short:fields\n";

TEST_F(InstallationTest, OutdatedPackagesAreTheInstalledOnesBelowTheIndex) {
    Install(kIndex,
            "amsmath.qvz=1.0,12\n"   // up to date
            "GRAPHICS.QVZ=2.5,29\n"  // below the index; keys ignore case
            "other.qvz=1,1\n");      // not in the index
    // Only graphics counts, since 29 is below 30. Its installed version 2.5 is above the index's
    // 1.0, which shows that the revision decides and not the version. The amsmath revision equals
    // the index's 12, so it is current.
    EXPECT_EQ(fetchy::CountOutdatedPackages(settings_), 1);
}

// What setup installed into the user's tree overrides what the
// installation was set up with, both ways; a package only the record
// lists is installed too.
TEST_F(InstallationTest, TheUsersRecordOverridesTheInstallationsList) {
    Install(kIndex,
            "amsmath.qvz=1.0,12\n"  // up to date here, but the record has it older
            "graphics.qvz=1.0,29\n"); // outdated here, but the record has it refreshed
    // Set after Install, which replaces settings_ as a whole and would drop the record's path.
    settings_.installed_record = (root_ / "home-tree.ini").string();
    WriteFile(settings_.installed_record,
              "[Installed]\nAMSMATH.qvz=1,11\ngraphics.qvz=1,30\ntools.qvz=0.5,4\n");
    const auto outdated = fetchy::OutdatedPackages(settings_);
    // Must be an ASSERT: the loop below dereferences the result, which is empty when there is no
    // list to give.
    ASSERT_TRUE(outdated);
    std::vector<std::string> names;
    for (const fetchy::IndexPackage& package : *outdated)
        names.push_back(package.name + " " + fetchy::InstalledValue(package));
    // The record wins for each package: amsmath has 11 against 12 and is outdated, graphics has 30
    // against 30 and is not, and tools, known only to the record, has 4 against 5. The names come
    // in index order, and InstalledValue writes version 1.0 as "1", followed by the index's
    // revision.
    EXPECT_EQ(names, (std::vector<std::string>{"amsmath 1,12", "tools 1,5"}));
}

TEST_F(InstallationTest, PackagesNotInstalledNeverCount) {
    Install(kIndex, "");
    EXPECT_EQ(fetchy::CountOutdatedPackages(settings_), 0);
}

// The result -1 keeps "no index to compare with" apart from 0, "nothing is outdated".
TEST_F(InstallationTest, MissingIndexCountsMinusOne) {
    Install("", "amsmath.qvz=1.0,1\n");
    EXPECT_EQ(fetchy::CountOutdatedPackages(settings_), -1);
}

// An index file's whole text and the revision that must be read from it.
struct RevisionCase {
    const char* index;
    int revision;
};

class IndexRevisionTest : public UpdateFolderTest,
                          public testing::WithParamInterface<RevisionCase> {};

TEST_P(IndexRevisionTest, ComesFromTheLeadingComments) {
    WriteFile(root_ / "ls-R.net", GetParam().index);
    // Starts at a value that no case expects, so an expected 0 proves that the call wrote its
    // result.
    int revision = -1;
    ASSERT_TRUE(fetchy::ReadIndexRevision((root_ / "ls-R.net").string(), revision));
    EXPECT_EQ(revision, GetParam().revision);
}

// Covers the edges of the leading comment block: a carriage return after the number is ignored, a
// file without a revision line or without any text gives 0, and a revision line after the first
// package no longer counts. A number too large for an int is held at 2147483647 and does not wrap
// around.
INSTANTIATE_TEST_SUITE_P(
    Indexes, IndexRevisionTest,
    testing::Values(RevisionCase{"%revision=77\n:a:b:c:1\n", 77},
                    RevisionCase{"% comment\r\n%revision=12\r\n", 12},
                    RevisionCase{"% only comments\n", 0},
                    RevisionCase{":a:b:c:1\n%revision=5\n", 0},  // after the packages
                    RevisionCase{"", 0}, RevisionCase{"%revision=99999999999\n", 2147483647}));

// One server reply with the local state it meets and the expected outcome. The name becomes part
// of the test's name, so it has to be unique and made of characters GoogleTest accepts there.
struct ReplyCase {
    const char* name;
    const char* reply;
    const char* index;  // nullptr: no index file
    const char* installed;
    bool answer_yes;
    int result;
    const char* box_caption;  // nullptr: no box
    const char* box_text;     // nullptr: the reply itself
    const char* question;     // nullptr: no question; else its first words
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages, in place of the struct's raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes the installation's files from one base and the case from the other, so each case gets its
// own folder and its own recording UI.
class ReplyTest : public InstallationTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTest, LeadsToTheRightQuestion) {
    const ReplyCase& c = GetParam();
    Install(c.index ? c.index : "", c.installed);
    ui_.answer_yes = c.answer_yes;

    EXPECT_EQ(fetchy::CheckXRefReply(c.reply, settings_, ui_), c.result);
    if (c.box_caption) {
        // An ASSERT, because the lines below index into the vector and must not run when it is
        // empty.
        ASSERT_EQ(ui_.boxes.size(), 1u);
        EXPECT_EQ(ui_.boxes[0].caption, c.box_caption);
        EXPECT_EQ(ui_.boxes[0].text, c.box_text ? c.box_text : c.reply);
    } else {
        EXPECT_TRUE(ui_.boxes.empty());
    }
    if (c.question) {
        ASSERT_EQ(ui_.questions.size(), 1u);
        // Only the opening words are compared. The full text is printed on failure, since the
        // position alone would say little.
        EXPECT_EQ(ui_.questions[0].text.rfind(c.question, 0), 0u) << ui_.questions[0].text;
        EXPECT_EQ(ui_.questions[0].caption, "Pellix TeX Update Question");
    } else {
        EXPECT_TRUE(ui_.questions.empty());
    }
}

const char kRejection[] =
    "Pellix TeX Update has been rejected by server because of\n\n'licence expired'\n\n"
    "Please contact Pellix TeX support at support@pellix.org.";
// Without an </error> tag the reason runs to the end of the reply, so the closing tags of the
// outer elements show up inside the quotes.
const char kOpenRejection[] =
    "Pellix TeX Update has been rejected by server because of\n\n'no end</xref></pellix>'\n\n"
    "Please contact Pellix TeX support at support@pellix.org.";

// With kIndex at revision 40, a reply of 41 asks about the library, 40 goes on to compare the
// packages, and 39 asks nothing. The result is 1 only when a question was asked and answered yes.
// A revision outside <xref> does not count, even 50, and an index without a revision is taken as
// 0, so a reply of 1 is already newer.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    testing::Values(
        ReplyCase{"NoTags", "<html>proxy login</html>", kIndex, "", true, 0,
                  "Incorrect XRef Responce:", nullptr, nullptr},
        ReplyCase{"OnlyPellix", "<pellix><revision>50</revision></pellix>", kIndex, "", true, 0,
                  "Incorrect XRef Responce:", nullptr, nullptr},
        ReplyCase{"Rejected", "<pellix><xref><error>licence expired</error></xref></pellix>",
                  kIndex, "", true, 0, "Pellix TeX SETUP Error", kRejection, nullptr},
        ReplyCase{"RejectedWithoutEndTag", "<pellix><xref><error>no end</xref></pellix>", kIndex,
                  "", true, 0, "Pellix TeX SETUP Error", kOpenRejection, nullptr},
        ReplyCase{"NeitherRevisionNorError", "<pellix><xref></xref></pellix>", kIndex, "", true, 0,
                  "Incorrect XRef Responce:", nullptr, nullptr},
        ReplyCase{"NewerLibraryYes", "<pellix><xref><revision>41</revision></xref></pellix>",
                  kIndex, "", true, 1, nullptr, nullptr,
                  "Pellix TeX network package library has been updated."},
        ReplyCase{"NewerLibraryNo", "<pellix><xref><revision>41</revision></xref></pellix>", kIndex,
                  "", false, 0, nullptr, nullptr,
                  "Pellix TeX network package library has been updated."},
        ReplyCase{"IndexWithoutRevision", "<pellix><xref><revision>1</revision></xref></pellix>",
                  ":amsmath:1.0:pkg:12:\n", "", true, 1, nullptr, nullptr,
                  "Pellix TeX network package library has been updated."},
        ReplyCase{"OutdatedPackage", "<pellix><xref><revision>40</revision></xref></pellix>",
                  kIndex, "tools.qvz=1.0,4\n", true, 1, nullptr, nullptr,
                  "Some components of Pellix TeX may be updated"},
        ReplyCase{"UpToDate", "<pellix><xref><revision>40</revision></xref></pellix>", kIndex,
                  "tools.qvz=1.0,5\namsmath.qvz=1.0,12\n", true, 0, nullptr, nullptr, nullptr},
        ReplyCase{"LocalIsNewer", "<pellix><xref><revision>39</revision></xref></pellix>", kIndex,
                  "", true, 0, nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallationTest, MissingIndexIsReportedAndCountsAsRevisionZero) {
    Install("", "");
    ui_.answer_yes = true;
    // The box about the missing index does not end the check: the local revision is taken as 0,
    // the reply's 3 is newer, and the question follows. The reply also lacks its closing xref and
    // pellix tags, which does not matter here.
    EXPECT_EQ(fetchy::CheckXRefReply("<pellix><xref><revision>3</revision>", settings_, ui_), 1);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, settings_.index_path);
    EXPECT_EQ(ui_.boxes[0].caption, "Pellix TeX Update Error - Can't locate index.");
    EXPECT_EQ(ui_.questions.size(), 1u);
}

// The quotes keep a path with a space in one piece when LaunchSetup later splits the command. An
// empty command stands for "cannot be started", and StartSetupForUpdate then shows a box.
TEST(SetupCommandTest, QuotesTheFoundSetupProgramInItsUpdateMode) {
    EXPECT_EQ(fetchy::SetupUpdateCommand("/opt/pellix tex/bin/setup"),
              "\"/opt/pellix tex/bin/setup\" -update");
    // Not found (the bare name), or a path the quotes cannot hold.
    for (const char* unusable : {"setup", "", "/opt/a\"b/setup"}) {
        EXPECT_EQ(fetchy::SetupUpdateCommand(unusable), "") << unusable;
        // A new UI for each path, so that the count of one box holds for this path alone.
        RecordingUi ui;
        fetchy::StartSetupForUpdate(unusable, ui);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Can't locate SETUP.EXE program.");
        EXPECT_EQ(ui.boxes[0].caption, "Pellix TeX Update Error");
    }
}

// A setup program that writes its arguments, one a line, beside itself.
class LaunchTest : public UpdateFolderTest {
protected:
    void SetUp() override {
        // The base class makes "bin" first, and program_ is placed in it.
        UpdateFolderTest::SetUp();
        program_ = root_ / "bin" / "Setup.exe";
        // A held program waits until the test releases it (or 30 s pass),
        // so a launch that waited for its end reads "not released". The
        // list appears whole, by a rename. Programs start released.
        WriteFile(program_,
                  "#!/bin/sh\n"
                  "n=0; while [ ! -e \"$0.go\" ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done\n"
                  "if [ -e \"$0.go\" ]; then for a in \"$@\"; do echo \"$a\"; done; else echo not released; fi"
                  " > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        // ofstream creates the script without execute permission, and it could not be started
        // without this.
        fs::permissions(program_, fs::perms::owner_all);
        Release();
    }

    // Has to come before the launch: the script leaves its waiting loop as soon as it sees the
    // ".go" file.
    void Hold() { fs::remove(program_.string() + ".go"); }
    void Release() { WriteFile(program_.string() + ".go", ""); }

    // Polls every 20 ms until the list exists or the patience runs out, then reads whatever is
    // there. With a patience of 0 it looks once and does not sleep, which suits a launch that has
    // already waited for the program. The rename in the script means a list that exists is a
    // finished one.
    std::string Arguments(std::chrono::milliseconds patience) {
        const fs::path args = program_.string() + ".args";
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!fs::exists(args) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadFile(args);
    }

    fs::path program_;
    RecordingUi ui_;
};

TEST_F(LaunchTest, WaitingStartRunsTheProgramWithItsArguments) {
    // The leading blanks are skipped, the quoted program path is taken off, and "two words" stays
    // one argument without its quotes. The `true` asks for a launch that waits for the program to
    // end.
    const long pid = fetchy::LaunchSetup(
        "  \"" + program_.string() + "\" -update \"two words\" $HOME;rm", true, ui_);
    EXPECT_GT(pid, 0);
    // Waited for: the arguments are there at once, and no shell expanded them.
    EXPECT_EQ(Arguments(std::chrono::milliseconds(0)), "-update\ntwo words\n$HOME;rm\n");
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(LaunchTest, StartForUpdateOutlivesTheCall) {
    Hold();
    fetchy::StartSetupForUpdate(program_.string(), ui_);
    Release();  // only now: the program is still waiting when the call returns
    // If StartSetupForUpdate waited for the program, the script would give up after its 30 seconds
    // and write "not released" instead. The patience is well above that time, so a slow machine
    // still gets an answer.
    EXPECT_EQ(Arguments(std::chrono::minutes(2)), "-update\n");
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(LaunchTest, MissingProgramIsABoxAndNoStart) {
    // The result 0 stands for "no process", and the box carries the reason.
    EXPECT_EQ(fetchy::LaunchSetup("\"" + (root_ / "none" / "Setup.exe").string() + "\" -update",
                                  false, ui_),
              0);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text.rfind("Launch of SETUP Error:", 0), 0u);
}

TEST_F(LaunchTest, UnclosedQuoteIsReportedAndTheLaunchGoesOn) {
    // The missing end quote costs a box, but the rest of the line is still taken as the program's
    // path. It runs with no arguments, so the script's loop prints nothing and the list is empty.
    EXPECT_GT(fetchy::LaunchSetup("\"" + program_.string(), true, ui_), 0);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, "ERROR malformed command: \"" + program_.string());
    EXPECT_EQ(Arguments(std::chrono::milliseconds(0)), "");
}

}  // namespace
}  // namespace fetchy_test
