/*
 * Checks how settings are read and written through LKDValue and LKDetValue, with the user's INI
 * taking precedence over the installation's TEXMF.INI. Most tests start from the same pair of
 * files, which a fixture lays down afresh: a table covers single lookups, and further tests cover
 * caching, writing and refused input. The last group makes its own files, to check how the user's
 * INI first comes about and which TEXMF.INI is accepted. Order matters there: files must be in
 * place before the store is set up, and a later change needs another setup to be seen.
 */
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "platform/ini.h"
#include "store_setup.h"
#include "tests/program_kit/full_disk.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include "build_paths.h"

using namespace lokadis::testing;

namespace {

// Nearly every line serves a row of the table below. The second [LKD] must stay a repeat of the
// first, and Long must stay over 255 characters, or their rows would no longer test anything.
const std::string kValuesTexmfIni =
    "[common]\n"
    "TEXMF=/common/texmf\n"
    "Both=from common\n"
    "Roaming=#26\n"
    "Unknown=#999\n"
    "[LKD]\n"
    "VM=$TEXMF/VM//\n"
    "Quoted=\"  spaced  \"\n"
    "OnlyCommon=common value\r\n"
    "Dup=first\n"
    "Dup=second\n"
    "Pair=a=b\n"
    ";Commented=x\n"
    "no equals sign here\n"
    "Long=" + std::string(300, 'v') + "\n"
    "[LKD]\n"
    "OnlyInRepeat=never read\n";

// Both is set here and in the installation's file, to show which one wins. The lower-case section
// and the blanks around '=' are deliberate: the lookup has to see past them.
const char kUser[] =
    "[common]\n"
    "Both=from user\n"
    "[lkd]\n"
    "tfm = $TEXMF/fonts/tfm//+.tfm\n";

class ConfigValues : public ::testing::Test {
protected:
    void SetUp() override { set_up_store(kValuesTexmfIni, kUser); }
};

// One lookup and its expected result; nullopt stands for a null pointer from LKDValue.
struct ValueCase {
    const char* name;
    const char* section;
    const char* key;
    std::optional<std::string> value;
    // Makes GoogleTest print a row by its name rather than as raw bytes.
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class ValueTable : public ConfigValues, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTable, Reads) {
    const ValueCase& c = GetParam();
    const char* value = LKDValue(c.section, c.key);
    if (c.value) {
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value), *c.value);
    } else {
        // The message is only evaluated when the check fails, and then value is not null, so
        // streaming it is fine.
        EXPECT_EQ(value, nullptr) << value;
    }
}

// Some rows pin down parsing limits: "Pair=a=b" splits at the first '=', giving "a=b", and the 300
// characters of Long come back as 255. A folder number that is not known, "#999", is returned as
// plain text, while "#26" is replaced by a folder in the next test.
INSTANTIATE_TEST_SUITE_P(
    Ini, ValueTable,
    ::testing::Values(ValueCase{"UserFirst", "common", "Both", "from user"},
                      ValueCase{"CommonWhenUserHasNone", "LKD", "VM", "$TEXMF/VM//"},
                      ValueCase{"CaseOfSectionAndKey", "lKd", "TFM", "$TEXMF/fonts/tfm//+.tfm"},
                      ValueCase{"QuotesRemovedBlanksKept", "LKD", "Quoted", "  spaced  "},
                      ValueCase{"CrLfLine", "LKD", "OnlyCommon", "common value"},
                      ValueCase{"Absent", "LKD", "pk", std::nullopt},
                      ValueCase{"AbsentSection", "Nowhere", "pk", std::nullopt},
                      ValueCase{"UnknownSpecialFolderKept", "common", "Unknown", "#999"},
                      ValueCase{"FirstDuplicateWins", "LKD", "Dup", "first"},
                      ValueCase{"ValueHoldsEquals", "LKD", "Pair", "a=b"},
                      ValueCase{"CommentIsNoKey", "LKD", ";Commented", std::nullopt},
                      ValueCase{"RepeatedSectionNotRead", "LKD", "OnlyInRepeat", std::nullopt},
                      ValueCase{"CutTo255", "LKD", "Long", std::string(255, 'v')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigValues, SpecialFolderOfTheUser) {
    EXPECT_STREQ(LKDValue("common", "Roaming"), std::getenv("XDG_CONFIG_HOME"));
}

TEST_F(ConfigValues, CachedUntilForgotten) {
    EXPECT_STREQ(LKDValue("common", "Both"), "from user");
    write_file(user_ini_path(), "[common]\nBoth=changed on disk\n");
    EXPECT_STREQ(LKDValue("common", "Both"), "from user");
    // A null value writes nothing: it only drops the kept answer, so the next read goes back to
    // the file.
    EXPECT_EQ(LKDetValue("common", "Both", nullptr), 1);
    EXPECT_STREQ(LKDValue("common", "Both"), "changed on disk");
}

TEST_F(ConfigValues, EmptyValueIsAbsentAndWritten) {
    EXPECT_EQ(LKDetValue("LKD", "VM", ""), 1);
    EXPECT_EQ(LKDValue("LKD", "VM"), nullptr);
    EXPECT_EQ(pellix::platform::ini_value(user_ini_path(), "LKD", "VM"), std::string());
}

TEST_F(ConfigValues, SetValueIsSeenByAnotherProcess) {
    ASSERT_EQ(LKDetValue("Messages", "DELAY", "250"), 1);
    EXPECT_EQ(pellix::platform::ini_value(user_ini_path(), "Messages", "DELAY"), "250");
    // Asked from another process and in lower case, so the value must have been stored where
    // others can read it, under names matched without regard to case.
    auto other = run_lkdtool({"value", "messages", "delay"});
    EXPECT_EQ(other.exit_code, 0);
    EXPECT_EQ(other.output, "250\n");
}

// A value with a line break would write a section of its own.
TEST_F(ConfigValues, InjectionIsRefused) {
    // Taken before the attempt, so that the comparison shows that no section was added.
    auto sections = pellix::platform::ini_section_names(user_ini_path());
    EXPECT_EQ(LKDetValue("common", "Both", "a\n[LKD]\nVM=/tmp"), 0);
    EXPECT_EQ(pellix::platform::ini_section_names(user_ini_path()), sections);
    EXPECT_STREQ(LKDValue("common", "Both"), "from user");
    // A ']' would end the section name early and a '=' the key: "Bo=th" set to "x" would read back
    // as key "Bo" with value "th=x".
    EXPECT_EQ(LKDetValue("com]mon", "Both", "x"), 0);
    EXPECT_EQ(LKDetValue("common", "Bo=th", "x"), 0);
}

TEST_F(ConfigValues, IniFiles) {
    // 1 selects the user's file and 0 the installation's; other numbers, such as 2 here, have no
    // file.
    EXPECT_EQ(std::string(LKDINIFile(1)), user_ini_path());
    EXPECT_EQ(std::string(LKDINIFile(0)), test_root() + "/installation/TEXMF.INI");
    EXPECT_EQ(LKDINIFile(2), nullptr);
}

TEST(ConfigFiles, UserIniStartsAsCopyOfTheSharedProfile) {
    std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix";
    mkdir(folder.c_str(), 0700);
    std::string profile = "; shared\r\n[common]\nShared=yes\n";
    // Written before the setup, which is when the copy is made. The mixed line ends and the
    // comment line show that the text is copied unchanged, not parsed and written anew.
    write_file(folder + "/Pellix.INI", profile);
    set_up_store("[common]\n");
    EXPECT_EQ(read_file(user_ini_path()), profile);
    EXPECT_STREQ(LKDValue("common", "Shared"), "yes");
}

TEST(ConfigFiles, MissingSharedProfileIsReported) {
    set_up_store("[common]\n");
    EXPECT_TRUE(recent_message_holds("There is problem: There is no shared profile"));
    struct stat st;
    // Without a profile to copy, no user INI is made, not even an empty one.
    EXPECT_NE(stat(user_ini_path().c_str(), &st), 0);
}

// The first start on a full disk: the user's INI cannot be made, and the
// log says why, a full disk as "disk full"; the shared profile stays. The
// full disk is a small file system of a run of its own: this case runs
// itself again there.
TEST(ConfigFiles, AUserIniThatCannotBeWrittenIsReportedWithTheCause) {
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix";
    const std::map<std::string, std::string> shared{{"Pellix.INI", "[common]\nShared=yes\n"}};
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        // This run has a world of its own: its profile folder is the full one.
        setenv("XDG_CONFIG_HOME", std::filesystem::path(full).parent_path().c_str(), 1);
        set_up_store("[common]\n");
        EXPECT_TRUE(recent_message_holds("There is problem: Can't write user profile, disk full (No space left on device): "))
            << newest_message();
        // The inner run ends here; going on would make it start itself once more.
        return;
    }
    std::string why;
    const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
        "ConfigFiles.AUserIniThatCannotBeWrittenIsReportedWithTheCause", folder, shared, 0, {}, &why);
    // Where no small file system can be set up, the case is skipped with the reason rather than
    // failed.
    if (!run) GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 0) << run->output;
    // Equal maps mean that the shared profile kept its text and that no half-written user INI lies
    // beside it.
    EXPECT_EQ(run->after, shared);
}

TEST(ConfigFiles, CommonIniOthersMayWriteIsPassedOver) {
    std::string folder = set_up_store("[common]\nWho=planted\n");
    // Shows first that the file is read while its permissions are tight, so that its later absence
    // can only come from the chmod.
    EXPECT_STREQ(LKDValue("common", "Who"), "planted");
    chmod((folder + "/TEXMF.INI").c_str(), 0666);
    set_up_store_again();
    EXPECT_EQ(LKDValue("common", "Who"), nullptr);
    EXPECT_EQ(LKDINIFile(0), nullptr) << "nor is another installation's taken in its place";
    EXPECT_TRUE(recent_message_holds("writable by others, passed over"));
}

// An installation is a folder tree: a program finds the TEXMF.INI that lies
// in its own folder or in the nearest folder above it.
TEST(ConfigFiles, CommonIniFoundUpwardFromTheProgram) {
    std::string tree = test_root() + "/tree";
    for (const char* folder : {"", "/bin", "/bin/x86_64"})
        mkdir((tree + folder).c_str(), 0700);
    write_file(tree + "/TEXMF.INI", "[common]\nMarker=two levels up\n");
    std::string tool = tree + "/bin/x86_64/lkdtool";
    // The search starts from the program's own folder, so the tool itself is copied into the tree,
    // two levels below the TEXMF.INI.
    write_file(tool, read_file(LKD_TOOL));
    chmod(tool.c_str(), 0700);
    pellix::platform::ProcessOptions options;
    // A runtime folder of its own keeps the copied tool away from the store that this test process
    // uses.
    options.extra_env = {"PELLIX_TEXMF_INI=", "PELLIX_RUNTIME_DIR=" + test_root() + "/upward"};
    auto result = pellix::platform::run_command({tool, "value", "common", "Marker"}, std::chrono::seconds(120), options);
    EXPECT_EQ(result.output, "two levels up\n");
}

}  // namespace
