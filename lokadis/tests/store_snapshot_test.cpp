// A start that finds nobody using the store copies in the store the last
// set-up left (its snapshot) instead of reading the ls-R databases again,
// but only while that set-up's inputs are as they were: the TEXMF.INI, the
// user's INI, the environment its expansions read, the databases; and only
// from a whole snapshot that is the user's own.
#include "build_paths.h"
#include "helper_processes.h"
#include "platform/runtime_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace lokadis::testing;

namespace {

const char kName[] = "pellixsnap.sty";

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Rewrites file in place and puts its time stamp back: a change the
// database stamps (device, inode, size, time) cannot see, as when a file
// is rewritten within one tick of the clock.
void rewrite_keeping_stamp(const fs::path& file, const std::string& text) {
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
}

std::string listing(const char* folder) {
    return std::string("% ls-R -- filename database for kpathsea; do not change this line.\n./tex/latex/") + folder +
           ":\n" + kName + "\n";
}

fs::path snapshot_path() { return pellix::platform::runtime_path("Pellix TeX 9 Cache Memory", ".snapshot"); }

// Two trees, each with the file in two folders and an ls-R that lists it
// in "pkg"; the TEXMF.INI names tree1 through a variable. This process
// never attaches: each lkdtool is the store's only user, so each start
// finds the store left over and sets it up anew.
class StoreSnapshot : public ::testing::Test {
public:
    void SetUp() override {
        root_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "installation";
        for (const char* tree : {"tree1", "tree2"}) {
            for (const char* folder : {"pkg", "pkh"}) {
                fs::create_directories(root_ / tree / "tex/latex" / folder);
                write(root_ / tree / "tex/latex" / folder / kName, "%");
            }
            write(root_ / tree / "ls-R", listing("pkg"));
        }
        write(ini(), "[common]\nTREENAME=tree1\nTEXMF=$SELFAUTOPARENT/$TREENAME\n"
                     "[LKD]\nls-R=$TEXMF\ntex=$TEXMF/tex//+.tex\n"
                     "[sectioned]\nTREENAME=tree1\n");
        fs::permissions(root_, fs::perms::owner_all);
    }

    fs::path ini() const { return root_ / "TEXMF.INI"; }

    // The answer of a new lkdtool, or of a copy of it called `program`.
    std::string found(const std::vector<std::string>& env = {}, const std::string& program = "") {
        pellix::platform::ProcessOptions options;
        options.extra_env = {"PELLIX_TEXMF_INI=" + ini().string()};
        options.extra_env.insert(options.extra_env.end(), env.begin(), env.end());
        std::string tool = LKD_TOOL;
        if (!program.empty()) {
            tool = (root_ / program).string();
            fs::copy_file(LKD_TOOL, tool, fs::copy_options::overwrite_existing);
        }
        return pellix::platform::run_command({tool, "request", std::string("<tex>") + kName}, std::chrono::seconds(120),
                                             options)
            .output;
    }

    std::string in(const char* tree, const char* folder) const {
        return (root_ / tree / "tex/latex" / folder / kName).string() + "\n";
    }

    fs::path root_;
    std::string program_;  // the program of a change's next start, when not lkdtool
};

TEST_F(StoreSnapshot, ANewStartTakesTheKeptStoreAndReadsNoDatabaseAgain) {
    ASSERT_EQ(found(), in("tree1", "pkg"));
    ASSERT_TRUE(fs::exists(snapshot_path())) << "the set-up kept no snapshot";
    // The database now lists the file elsewhere, behind the same stamp: a
    // start that read it again would answer "pkh".
    rewrite_keeping_stamp(root_ / "tree1/ls-R", listing("pkh"));
    EXPECT_EQ(found(), in("tree1", "pkg"));
    EXPECT_EQ(found({}, "another"), in("tree1", "pkg")) << "a program with no INI section of its own shares it";
}

struct Change {
    const char* name;
    std::function<void(StoreSnapshot&, std::vector<std::string>& env)> make;
    const char* tree;
    const char* folder;
    friend void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }
};

class StoreSnapshotChange : public StoreSnapshot, public ::testing::WithParamInterface<Change> {};

// Each change either alters what a set-up would read or spoils the
// snapshot; the next start must answer from the files as they are now.
TEST_P(StoreSnapshotChange, TheNextStartAnswersFromTheFilesAsTheyAreNow) {
    ASSERT_EQ(found(), in("tree1", "pkg"));
    ASSERT_TRUE(fs::exists(snapshot_path())) << "the set-up kept no snapshot";
    std::vector<std::string> env;
    GetParam().make(*this, env);
    EXPECT_EQ(found(env, program_), in(GetParam().tree, GetParam().folder));
}

// Moves the database's listing to "pkh" behind an unchanged stamp, so that
// only a start that refuses the snapshot answers "pkh", and then spoils the
// snapshot or changes the environment.
std::function<void(StoreSnapshot&, std::vector<std::string>&)> spoil(
    std::function<void(const fs::path& snapshot, std::vector<std::string>& env)> how) {
    return [how](StoreSnapshot& t, std::vector<std::string>& env) {
        rewrite_keeping_stamp(t.root_ / "tree1/ls-R", listing("pkh"));
        how(snapshot_path(), env);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoreSnapshotChange,
    ::testing::Values(
        Change{"TheTexmfIniNamesAnotherTreeWithinOneTick",
               [](StoreSnapshot& t, std::vector<std::string>&) {
                   rewrite_keeping_stamp(t.ini(), "[common]\nTREENAME=tree2\n");
               },
               "tree2", "pkg"},
        Change{"TheUsersIniNamesAnotherTree",
               [](StoreSnapshot&, std::vector<std::string>&) {
                   const fs::path folder = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Pellix";
                   fs::create_directories(folder);
                   write(folder / "texmf.ini", "[common]\nTREENAME=tree2\n");
               },
               "tree2", "pkg"},
        // A variable the set-up expanded, now set in the environment (to the
        // INI's value, which the search paths then give as before).
        Change{"AVariableTheSetUpExpandedIsSetInTheEnvironment",
               spoil([](const fs::path&, std::vector<std::string>& env) { env.push_back("TREENAME=tree1"); }),
               "tree1", "pkh"},
        // Its expansions would consult that section first.
        Change{"AnotherProgramWithAnIniSectionOfItsOwn",
               [](StoreSnapshot& t, std::vector<std::string>&) {
                   rewrite_keeping_stamp(t.root_ / "tree1/ls-R", listing("pkh"));
                   t.program_ = "sectioned";
               },
               "tree1", "pkh"},
        Change{"TheDatabaseWasRebuiltAndRenamedOver",
               [](StoreSnapshot& t, std::vector<std::string>&) {
                   write(t.root_ / "tree1/ls-R.new", listing("pkh"));
                   fs::rename(t.root_ / "tree1/ls-R.new", t.root_ / "tree1/ls-R");
               },
               "tree1", "pkh"},
        Change{"TheSnapshotIsReadableByOthers",
               spoil([](const fs::path& s, std::vector<std::string>&) {
                   fs::permissions(s, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
               }),
               "tree1", "pkh"},
        Change{"TheSnapshotIsALink",
               spoil([](const fs::path& s, std::vector<std::string>&) {
                   fs::rename(s, s.string() + ".elsewhere");
                   fs::create_symlink(s.string() + ".elsewhere", s);
               }),
               "tree1", "pkh"},
        Change{"TheSnapshotIsCutShort",
               spoil([](const fs::path& s, std::vector<std::string>&) { fs::resize_file(s, fs::file_size(s) - 4096); }),
               "tree1", "pkh"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
