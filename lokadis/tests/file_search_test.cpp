// Finding files through ls-R databases, aliases, the disk, definitions and
// mirrors, in a small tree made for each test.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "platform/ini.h"
#include "store_setup.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lokadis::testing;

namespace {

std::optional<std::string> find(const char* type, const char* name) {
    const char* path = LKDearch(type, name);
    return path ? std::optional<std::string>(path) : std::nullopt;
}

void make_file(const std::string& path, const std::string& text = "x") {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    write_file(path, text);
}

const char kTree[] =
    "% ls-R -- a line before the first directory is no file\n"
    "./:\n"
    "aliases\n"
    "./fonts/tfm/public:\n"
    "cmr10.tfm\n"
    "cmr12.tfm\n"
    "..\n"
    "./.svn:\n"
    "hidden.tfm\n"
    "./fonts/tfm/other:\n"
    "cmr10.tfm\r\n"
    "crlf.tfm\r\n";

const char kSearchTexmfIni[] =
    "[common]\n"
    "TEXMF={$SELFAUTOPARENT/tree,$SELFAUTOPARENT/disk}\n"
    "[LKD]\n"
    "ls-R=$TEXMF\n"
    "tfm=$TEXMF/fonts/tfm//+.tfm\n"
    "flat=$SELFAUTOPARENT/disk/a\n"
    "recursive=$SELFAUTOPARENT/disk//\n"
    "defs=$SELFAUTOPARENT/defs.ini\n"
    "[Mirrors]\n"
    "$SELFAUTOPARENT/disk=$SELFAUTOPARENT/mirror\n"
    "$SELFAUTOPARENT/tree=-kept in place\n";

class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test_root() + "/installation";
        make_file(root_ + "/tree/ls-R", kTree);
        make_file(root_ + "/tree/aliases", "% fonts known by other names\n  cmr10.tfm   cmroman.tfm\n");
        for (const char* f : {"fonts/tfm/public/cmr10.tfm", "fonts/tfm/public/notlisted.tfm",
                              "fonts/tfm/other/cmr10.tfm", "fonts/tfm/other/crlf.tfm", ".svn/hidden.tfm"})
            make_file(root_ + "/tree/" + f);
        make_file(root_ + "/disk/b/x.tfm");
        make_file(root_ + "/disk/a/x.tfm");
        symlink((root_ + "/disk").c_str(), (root_ + "/disk/b/loop").c_str());
        make_file(root_ + "/defs.ini", "[Fonts]\ncm*=fonts/*.pfb\n");
        set_up_store(kSearchTexmfIni);
    }

    std::string root_;
};

struct FindCase {
    const char* name;
    const char* type;
    const char* file;
    std::optional<std::string> found;  // under the installation folder
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class FindTable : public FileSearch, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTable, Finds) {
    const FindCase& c = GetParam();
    std::optional<std::string> found = find(c.type, c.file);
    if (c.found)
        EXPECT_EQ(found, root_ + *c.found);
    else
        EXPECT_EQ(found, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Tree, FindTable,
    ::testing::Values(
        FindCase{"FirstInDatabaseOrder", "tfm", "cmr10", "/tree/fonts/tfm/public/cmr10.tfm"},
        FindCase{"ExtensionGivenIsKept", "tfm", "cmr10.tfm", "/tree/fonts/tfm/public/cmr10.tfm"},
        FindCase{"ListedButMissingOnDisk", "tfm", "cmr12", std::nullopt},
        FindCase{"CoveredButUnlistedIsNotSearchedOnDisk", "tfm", "notlisted", std::nullopt},
        FindCase{"HiddenFolderSkipped", "tfm", "hidden", std::nullopt},
        FindCase{"CarriageReturnDropped", "tfm", "crlf", "/tree/fonts/tfm/other/crlf.tfm"},
        FindCase{"NamesAreCaseSensitive", "tfm", "CMR10", std::nullopt},
        FindCase{"Alias", "tfm", "cmroman", "/tree/fonts/tfm/public/cmr10.tfm"},
        FindCase{"PlainFolderOnDisk", "flat", "x.tfm", "/mirror/a/x.tfm"},
        FindCase{"SubtreeInSortedOrderThroughALinkLoop", "recursive", "x.tfm", "/mirror/a/x.tfm"},
        FindCase{"AbsentInSubtree", "recursive", "nowhere.tfm", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSearch, ToolPrintsThePathOrNothing) {
    auto found = run_lkdtool({"find", "tfm", "cmr10"});
    EXPECT_EQ(found.exit_code, 0);
    EXPECT_EQ(found.output, root_ + "/tree/fonts/tfm/public/cmr10.tfm\n");
    auto missing = run_lkdtool({"find", "tfm", "nosuchfont"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.output, "lkdtool: nosuchfont not found (search type tfm)\n");
}

TEST_F(FileSearch, MirrorHoldsACopy) {
    ASSERT_EQ(find("recursive", "x.tfm"), root_ + "/mirror/a/x.tfm");
    EXPECT_EQ(read_file(root_ + "/mirror/a/x.tfm"), "x");
}

TEST_F(FileSearch, AbsenceIsCachedUntilForced) {
    EXPECT_EQ(find("flat", "new.tfm"), std::nullopt);
    make_file(root_ + "/disk/a/new.tfm");
    EXPECT_EQ(find("flat", "new.tfm"), std::nullopt);
    EXPECT_EQ(find("*flat", "new.tfm"), root_ + "/mirror/a/new.tfm");
    EXPECT_EQ(find("flat", "new.tfm"), root_ + "/mirror/a/new.tfm");
}

// A walk of a tree no database covers keeps each folder's listing; a file
// put into a folder listed before must still be found. The folders are
// dated an hour back, as those of a tree filled long ago are.
TEST_F(FileSearch, FileAddedToAWalkedFolderIsFound) {
    const timespec an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* folder : {"/disk", "/disk/a", "/disk/b"})
        ASSERT_EQ(utimensat(AT_FDCWD, (root_ + folder).c_str(), an_hour_ago, 0), 0);
    EXPECT_EQ(find("recursive", "later.tfm"), std::nullopt);
    make_file(root_ + "/disk/b/later.tfm");
    EXPECT_EQ(find("*recursive", "later.tfm"), root_ + "/mirror/b/later.tfm");
}

TEST_F(FileSearch, NewFileJoinsItsDatabase) {
    EXPECT_EQ(find("tfm", "notlisted"), std::nullopt);
    EXPECT_EQ(LKDNewFile((root_ + "/tree/fonts/tfm/public/notlisted.tfm").c_str()), 1);
    EXPECT_EQ(find("tfm", "notlisted"), root_ + "/tree/fonts/tfm/public/notlisted.tfm");
    std::string database = read_file(root_ + "/tree/ls-R");
    EXPECT_EQ(database, std::string(kTree) + "\n./fonts/tfm/public:\nnotlisted.tfm\n");
}

TEST_F(FileSearch, NewFileWithALineBreakIsRefused) {
    EXPECT_EQ(LKDNewFile((root_ + "/tree/fonts/x:\nevil.tfm").c_str()), 0);
    EXPECT_EQ(read_file(root_ + "/tree/ls-R"), kTree);
    EXPECT_EQ(LKDNewFile("no-folder.tfm"), 0);
}

// A new file's lines that do not fit (the disk full; here the process's
// file size limit, which stops a user whom no permission stops) are cut
// off again: the database never ends in half a line, which the next
// append would run into a name of its own. The file made again with room
// on the disk joins the database then.
TEST_F(FileSearch, ANewFileTheDatabaseHasNoRoomForLeavesItWhole) {
    const std::string database = root_ + "/tree/ls-R";
    struct stat before {};
    ASSERT_EQ(stat(database.c_str(), &before), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(before.st_size) + 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LKDNewFile((root_ + "/tree/fonts/tfm/public/notlisted.tfm").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(read_file(database), kTree);

    LKDNewFile((root_ + "/tree/fonts/tfm/public/notlisted.tfm").c_str());
    EXPECT_EQ(read_file(database), std::string(kTree) + "\n./fonts/tfm/public:\nnotlisted.tfm\n");
}

TEST_F(FileSearch, DefinitionWithWildcard) {
    LKDReady("[Fonts]");
    EXPECT_EQ(find("defs", "cmr10"), "fonts/r10.pfb");
}

// "%s" in the network index's name is the installation folder, put in as
// text: other '%' sequences stay as they are.
TEST(NetworkIndex, NameIsSubstitutedAsTextAndTexmfGainsTheNetworkRoot) {
    std::string root = test_root() + "/installation";
    make_file(root + "/Setup.INI", "[Info]\nTEXMFNETMAP=%s/Update/ls-R%n%d.net\n");
    make_file(root + "/Update/ls-R%n%d.net", ":tex-gyre:\n./fonts:\nqplr.tfm\n");
    set_up_store("[common]\nTEXMF={$SELFAUTOPARENT/a,$SELFAUTOPARENT/b}\n[LKD]\nls-R=$SELFAUTOPARENT\n");
    EXPECT_STREQ(LKDVar("TEXMF"), "{$SELFAUTOPARENT/a,$SELFAUTOPARENT/b,:*:}");
    // Only the file of that very name can have added the root.
    EXPECT_TRUE(recent_message_holds("Loading Network TEXMF Index="));
}

// Damaged or hostile databases load as far as they make sense.
TEST(HostileDatabase, LoadsWithoutFollowingItsTricks) {
    std::string root = test_root() + "/installation";
    std::string long_folder = ".";
    for (int i = 0; i < 6; ++i)
        long_folder += "/" + std::string(50, 'd');  // a directory line of over 300 characters
    make_file(root + "/tree/" + long_folder.substr(2) + "/deep.tfm");
    make_file(root + "/tree/ls-R", "./../../etc:\npasswd\n" + long_folder + ":\ndeep.tfm\n" +
                                       "./fonts:\n" + std::string(10000, 'n') + "\n\x01\x02\n./:\r\n..\r\n");
    set_up_store("[common]\n[LKD]\nls-R=$SELFAUTOPARENT/tree\ntfm=$SELFAUTOPARENT/tree//\n"
                 "up=$SELFAUTOPARENT/tree/..//\n");
    EXPECT_EQ(find("tfm", "deep.tfm"), root + "/tree/" + long_folder.substr(2) + "/deep.tfm");
    EXPECT_EQ(find("tfm", "passwd"), std::nullopt);
    EXPECT_EQ(find("up", "passwd"), std::nullopt);
}

// A database too large for the store claims no root: its folders are then
// searched on disk.
TEST(SmallStore, DatabaseThatDoesNotFitIsSearchedOnDisk) {
    std::string root = test_root() + "/installation";
    std::string listing = "./fonts:\n";
    for (int i = 0; i < 60000; ++i)
        listing += "font" + std::to_string(i) + ".tfm\n";
    make_file(root + "/tree/ls-R", listing + "./late:\nlate.tfm\n");
    make_file(root + "/tree/late/late.tfm");
    make_file(root + "/TEXMF.INI", "[common]\n[LKD]\nls-R=$SELFAUTOPARENT/tree\ntfm=$SELFAUTOPARENT/tree//\n");
    std::vector<std::string> env{"PELLIX_RUNTIME_DIR=" + test_root() + "/small", "PELLIX_LKD_STORE_SIZE=1048576",
                                 "PELLIX_TEXMF_INI=" + root + "/TEXMF.INI"};
    auto found = run_lkdtool({"find", "tfm", "late.tfm"}, env);
    EXPECT_EQ(found.output, root + "/tree/late/late.tfm\n");
    auto messages = run_lkdtool({"messages", "40"}, env);
    EXPECT_NE(messages.output.find("too small for the database"), std::string::npos) << messages.output;
}

}  // namespace
