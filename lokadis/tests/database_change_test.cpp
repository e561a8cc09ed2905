// A file installed while programs run (added to a tree and its ls-R rebuilt
// by mktexlsr, or put in a ~/texmf made since) is found by the first search
// of a new process, as kpsewhich finds it, and by this process's searches
// once its next look at the databases is due (at most half a second
// later): no answer outlives the database or the folders it came from by
// more.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "store_setup.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace lokadis::testing;

namespace {

const char kName[] = "pellixinstalled.sty";

std::string in_new_process() { return run_lkdtool({"request", std::string("<tex>") + kName}).output; }

// This process searches until its look at the databases is due; none when
// the file is still not found after half a minute.
const char* found_by_this_process() {
    const char* found = nullptr;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(found = LKDearch("tex", kName)) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return found;
}

struct Tree {
    const char* name;
    bool database_at_first;  // an ls-R before the file comes, or none at all
    friend void PrintTo(const Tree& t, std::ostream* os) { *os << t.name; }
};

class DatabaseChange : public ::testing::TestWithParam<Tree> {
protected:
    void SetUp() override {
        std::string folder = set_up_store("[common]\n");
        tree_ = folder + "/tree";
        for (const char* sub : {"", "/tex", "/tex/latex", "/tex/latex/pkg"})
            mkdir((tree_ + sub).c_str(), 0700);
        write_file(tree_ + "/tex/latex/pkg/other.sty", "%");
        if (GetParam().database_at_first)
            mktexlsr();
        write_file(folder + "/TEXMF.INI",
                   "[common]\nTEXMF=$SELFAUTOPARENT/tree\n[LKD]\nls-R=$TEXMF\ntex=$TEXMF/tex//+.tex\n");
        set_up_store_again();
    }

    void mktexlsr() {
        auto run = pellix::platform::run_command({"mktexlsr", tree_});
        ASSERT_EQ(run.exit_code, 0) << run.output;
    }

    // The file added to the tree and its database rebuilt; its path.
    std::string install() {
        const std::string file = tree_ + "/tex/latex/pkg/" + kName;
        write_file(file, "\\ProvidesPackage{pellixinstalled}\n");
        mktexlsr();
        return file;
    }

    std::string tree_;
};

TEST_P(DatabaseChange, AFileInstalledLaterIsFoundByTheFirstSearchOfANewProcess) {
    EXPECT_EQ(LKDearch("tex", kName), nullptr);
    EXPECT_EQ(in_new_process(), "[file not found]\n");

    const std::string file = install();
    EXPECT_EQ(in_new_process(), file + "\n");
    auto kpsewhich = pellix::platform::run_command({"env", "TEXINPUTS=" + tree_ + "/tex//", "kpsewhich", kName});
    EXPECT_EQ(kpsewhich.output, file + "\n");
}

TEST_P(DatabaseChange, AFileInstalledLaterIsFoundByThisProcessOnceItsLookIsDue) {
    EXPECT_EQ(LKDearch("tex", kName), nullptr);
    const std::string file = install();
    const char* found = found_by_this_process();
    ASSERT_NE(found, nullptr) << "the cached absence outlived the rebuilt database";
    EXPECT_EQ(std::string(found), file);
}

INSTANTIATE_TEST_SUITE_P(Trees, DatabaseChange,
                         ::testing::Values(Tree{"WithDatabase", true}, Tree{"DatabaseMadeLater", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user's tree does not exist when the store is built: the path drops
// it, and once made (no ls-R in it) its files are found by the next look
// at the databases, as kpsewhich finds them.
TEST(HomeTree, AHomeTreeMadeWhileAProgramRunsIsSearched) {
    const std::string home = test_root() + "/decoy-home";
    mkdir(home.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    std::string folder = set_up_store("[common]\nTEXMFHOME=$HOME/texmf\nTEXMF={$TEXMFHOME,$SELFAUTOPARENT/tree}\n"
                                      "[LKD]\nls-R=$TEXMF\ntex=$TEXMF/tex//+.tex\n");
    mkdir((folder + "/tree").c_str(), 0700);
    set_up_store_again();
    EXPECT_EQ(LKDearch("tex", kName), nullptr);

    const std::string file = home + "/texmf/tex/latex/pkg/" + kName;
    for (const char* sub : {"/texmf", "/texmf/tex", "/texmf/tex/latex", "/texmf/tex/latex/pkg"})
        mkdir((home + sub).c_str(), 0700);
    write_file(file, "\\ProvidesPackage{pellixinstalled}\n");

    const char* found = found_by_this_process();
    ASSERT_NE(found, nullptr) << "the folder missing when the store was built is still left out";
    EXPECT_EQ(std::string(found), file);
    EXPECT_EQ(in_new_process(), file + "\n");
    auto kpsewhich = pellix::platform::run_command({"env", "HOME=" + home, "kpsewhich", kName});
    EXPECT_EQ(kpsewhich.output, file + "\n");
}

}  // namespace
