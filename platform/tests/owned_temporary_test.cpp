/*
 * Checks that temporaries carry their maker's process id in the name, and that a sweep removes
 * those whose process is gone. The case fills a folder with stale, live and unrelated names,
 * sweeps once for each marker and compares the names left.
 */
#include "platform/owned_temporary.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using pellix::platform::create_owned_temporary;
using pellix::platform::remove_stale_temporaries;

// The id of a process that has ended and been reaped.
pid_t dead_pid() {
    // waitpid matters here: until it is reaped, an ended child still occupies its id and could
    // pass for a live process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Only our kind of leftover of a process that is gone goes; the user's
// files, other programs' leftovers and those of live processes stay.
TEST(OwnedTemporary, StaleOnesOfTheMarkerGoAndEverythingElseStays) {
    const fs::path folder = fs::path(testing::TempDir()) / ("owned-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string dead = std::to_string(dead_pid());
    std::string mine;
    const int fd = create_owned_temporary((folder / ".refkeep-").string(), &mine);
    ASSERT_GE(fd, 0);
    // Closing the descriptor leaves the file in place. It has to survive the sweep because this
    // process, whose id is in its name, is still running.
    close(fd);
    EXPECT_EQ(fs::path(mine).filename().string().rfind(".refkeep-" + std::to_string(getpid()) + "-", 0), 0u);
    // These names do not fit the pattern of marker, process id, dash and ending: there is no id,
    // or the id has a letter in it. The one with id 0 has to survive the .fetchy- sweep as well.
    const char* kept[] = {"refs.bib", ".refkeep-notes", ".refkeep-1x-abcdef", ".fetchy-" "0-abcdef"};
    const std::string stale[] = {".refkeep-" + dead + "-a1B2c3", ".refkeep-" + dead + "-zzzzzz", ".refkeep-" + dead + "-a1B2c3.bib"};
    const std::string other_kind = "guide.pdf.fetchy-" + dead + "-a1B2c3";
    for (const char* name : kept) std::ofstream(folder / name) << "x";
    for (const std::string& name : stale) std::ofstream(folder / name) << "x";
    std::ofstream(folder / other_kind) << "x";

    remove_stale_temporaries(folder.string(), ".refkeep-");
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert(fs::path(mine).filename().string());
    expected.insert(other_kind);
    EXPECT_EQ(names_in(folder), expected);

    // In this name the marker stands after "guide.pdf", so the sweep has to find it inside a name
    // and not only at the start.
    remove_stale_temporaries(folder.string(), ".fetchy-");
    expected.erase(other_kind);
    EXPECT_EQ(names_in(folder), expected);
    fs::remove_all(folder);
}

}  // namespace
