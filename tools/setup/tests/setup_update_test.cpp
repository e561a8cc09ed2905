// An update that fails, and an install that is killed, leave the tree
// exactly as it was: the files it replaced are put back, the folders it
// made go, ls-R stays as it was, and the next start of the setup program
// takes back what a killed one left. What an install puts in the tree is
// on disk before it counts as done (watched with strace).
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "setup_world.h"

#include <algorithm>
#include <fstream>
#include <chrono>
#include <regex>
#include <unistd.h>
#include "build_paths.h"

using namespace setup_test;
using pellix::platform::Process;

namespace {

// Version 2 of pellixdl: both files changed, and two more in new folders.
const char kStyle2[] = "\\ProvidesPackage{pellixdl}[2]\n";
const char kConfig2[] = "\\newcommand\\pellixdltext{Version 2.}\n";
const char kExtraPath[] = "tex/latex/pellixdl/extra/extra.tex";
const char kReadmePath[] = "doc/latex/pellixdl/README";

class SetupUpdate : public SetupDownload {
protected:
    void offer_version_2() {
        write_file(index_, ":pellixdl:\n./tex/latex/pellixdl:\npellixdl.sty\npellixdl.cfg\n"
                           "./tex/latex/pellixdl/extra:\nextra.tex\n./doc/latex/pellixdl:\nREADME\n");
        std::string sums;
        using File = std::pair<std::string, std::string>;
        for (const auto& [path, text] : {File{kStylePath, kStyle2}, File{kConfigPath, kConfig2},
                                         File{kExtraPath, "extra\n"}, File{kReadmePath, "read me\n"}}) {
            serve(path, fetchy_test::Body(text));
            sums += sha256_of(text) + "  " + path + "\n";
        }
        serve("SHA256SUMS", fetchy_test::Body(sums));
    }

    // A start of the setup program, stopped once it serves.
    void start_setup() {
        auto setup = start_server();
        ASSERT_TRUE(setup);
        setup->kill();
        setup->wait();
    }
};

TEST_F(SetupUpdate, AFailedUpdateLeavesTheInstalledVersion) {
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    const auto version_1 = contents(home_tree_);
    ASSERT_EQ(version_1.at(home_tree_ / kStylePath), kStyle);
    // Version 2 needs the folder doc/latex/pellixdl where a file lies.
    write_file(home_tree_ / "doc", "not a folder\n");
    const auto before = contents(home_tree_);
    offer_version_2();

    auto update = run_setup();
    EXPECT_EQ(update.exit_code, 1);
    EXPECT_EQ(contents(home_tree_), before) << update.output;
    EXPECT_NE(update.output.find("can't install " + (home_tree_ / kReadmePath).string()), std::string::npos)
        << update.output;
    EXPECT_NE(update.output.find("The tree is as it was (2 replaced files put back)"), std::string::npos)
        << update.output;

    // Without the file in the way the same update goes through.
    fs::remove(home_tree_ / "doc");
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    EXPECT_EQ(read_file(home_tree_ / kStylePath), kStyle2);
    EXPECT_EQ(read_file(home_tree_ / kReadmePath), "read me\n");
    EXPECT_TRUE(staging_folders().empty());
}

// Killed while it fetches: the staging folder with its half file goes at
// the next start.
TEST_F(SetupUpdate, AnInstallKilledWhileFetchingIsClearedAtTheNextStart) {
    serve(kConfigPath, fetchy_test::Slow(std::string(1000, '%'), 1, std::chrono::seconds(1)));
    auto setup = Process::start({SETUP_PROGRAM, "-d", request()});
    ASSERT_TRUE(setup);
    wait_for_request(kConfigPath, *setup);
    setup->kill();
    setup->wait();
    ASSERT_EQ(staging_folders().size(), 1u);

    start_setup();
    EXPECT_TRUE(staging_folders().empty());
    EXPECT_TRUE(posted("Setup: Took back an unfinished install (0 replaced files put back): ")) << recent_messages();
    expect_tree_untouched();
}

// Killed while it moves files into the tree (the journal as such a setup
// program leaves it): the next start puts the tree back as it was.
TEST_F(SetupUpdate, AnUpdateKilledWhileMovingIsTakenBackAtTheNextStart) {
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    const auto version_1 = contents(home_tree_);
    auto gone = Process::start({"true"});
    ASSERT_TRUE(gone);
    const pid_t dead = gone->pid();
    gone->wait();
    const fs::path staging = home_tree_ / (".pellix-setup-" + std::to_string(dead) + "-k1ll3d");
    // The style was replaced, the configuration moved aside only, the new
    // folder made and its file moved in.
    write_file(staging / "journal", "file " + std::string(kStylePath) + "\nfile " + kConfigPath + "\nfolder " +
                                        "tex/latex/pellixdl/extra\nfile " + kExtraPath + "\n");
    fs::create_directories((staging / "old" / kStylePath).parent_path());
    fs::rename(home_tree_ / kStylePath, staging / "old" / kStylePath);
    write_file(home_tree_ / kStylePath, kStyle2);
    fs::rename(home_tree_ / kConfigPath, staging / "old" / kConfigPath);
    write_file(staging / "new" / kConfigPath, kConfig2);
    write_file(home_tree_ / kExtraPath, "extra\n");

    start_setup();
    EXPECT_EQ(contents(home_tree_), version_1);
    EXPECT_TRUE(posted("Setup: Took back an unfinished install (2 replaced files put back): ")) << recent_messages();
}

// Installed again, a package's files are listed once in the tree's
// database, each name line after its folder line.
TEST_F(SetupUpdate, AReinstallListsEachFileOnceInTheDatabase) {
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    const std::string once = read_file(home_tree_ / "ls-R");
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    EXPECT_EQ(read_file(home_tree_ / "ls-R"), once);
    std::size_t listed = 0;
    for (std::size_t at = once.find("\npellixdl.cfg\n"); at != std::string::npos; at = once.find("\npellixdl.cfg\n", at + 1))
        ++listed;
    EXPECT_EQ(listed, 1u) << once;
    EXPECT_NE(once.find("./tex/latex/pellixdl:\npellixdl.sty\n"), std::string::npos) << once;
}

// A journal whose last line the disk cut (no line end): that step was
// never taken, so the file it names stays, even where the staging folder
// holds no new copy of it; the whole steps before it are taken back.
TEST_F(SetupUpdate, ACutLastJournalLineTakesNothingBack) {
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    const auto version_1 = contents(home_tree_);
    auto gone = Process::start({"true"});
    ASSERT_TRUE(gone);
    const pid_t dead = gone->pid();
    gone->wait();
    const fs::path staging = home_tree_ / (".pellix-setup-" + std::to_string(dead) + "-cutoff");
    write_file(staging / "journal", "file " + std::string(kStylePath) + "\nfile " + kConfigPath);
    fs::create_directories((staging / "old" / kStylePath).parent_path());
    fs::rename(home_tree_ / kStylePath, staging / "old" / kStylePath);
    write_file(home_tree_ / kStylePath, kStyle2);

    start_setup();
    EXPECT_EQ(contents(home_tree_), version_1);
    EXPECT_TRUE(posted("Setup: Took back an unfinished install (1 replaced files put back): ")) << recent_messages();
}

// Each file is synced before it moves into the tree, and the tree's
// folder after, so that a power cut cannot leave an empty installed file
// or lose the move.
TEST_F(SetupUpdate, EveryInstalledFileIsOnDiskBeforeTheInstallEnds) {
    auto probe = pellix::platform::run_command({"strace", "-o", "/dev/null", "true"});
    if (probe.exit_code != 0)
        GTEST_SKIP() << "strace cannot trace here: " << probe.output;
    const std::string log = (test_root_ / "strace.log").string();
    pellix::platform::ProcessOptions options;
    options.extra_env = {"ASAN_OPTIONS=detect_leaks=0"};
    auto run = pellix::platform::run_command({"strace", "-f", "-y", "-e", "trace=fsync,renameat,renameat2", "-o",
                                              log, SETUP_PROGRAM, "-d", request()},
                                             std::chrono::minutes(2), options);
    ASSERT_EQ(run.exit_code, 0) << run.output;

    // The calls in order, each with the path of its descriptor (and, for a
    // move, the target folder's path and the name in it).
    std::ifstream in(log);
    const std::regex fsync_call(R"re(fsync\(\d+<([^>]*)>\) = 0)re");
    const std::regex rename_call(R"re(renameat2?\(\d+<[^>]*>, "[^"]*", \d+<([^>]*)>, "([^"]*)".*= 0)re");
    std::vector<std::pair<char, std::string>> calls;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, fsync_call))
            calls.emplace_back('s', m[1]);
        else if (std::regex_search(line, m, rename_call))
            calls.emplace_back('r', std::string(m[1]) + "/" + std::string(m[2]));
    }
    for (const char* relative : {kStylePath, kConfigPath}) {
        const std::string installed = (home_tree_ / relative).string();
        auto move = std::find(calls.begin(), calls.end(), std::pair<char, std::string>{'r', installed});
        ASSERT_NE(move, calls.end()) << read_file(log);
        auto staged_sync = std::find_if(calls.begin(), move, [&](const auto& call) {
            return call.first == 's' && call.second.find("/new/" + std::string(relative)) != std::string::npos;
        });
        EXPECT_NE(staged_sync, move) << relative << " was not synced before it moved\n" << read_file(log);
        EXPECT_NE(std::find(move, calls.end(),
                            std::pair<char, std::string>{'s', (home_tree_ / relative).parent_path().string()}),
                  calls.end())
            << "the folder of " << relative << " was not synced after the move\n"
            << read_file(log);
    }
}

}  // namespace
