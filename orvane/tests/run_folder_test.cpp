// The engine's private folder in the user's temporary folder: a program
// ended by a signal leaves it behind (no destructor runs), so the next
// engine to start removes those of processes that are gone, and only
// those: a live program's folder and other names stay.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dvi/tests/peer_support.h"
#include "orvane/orvane_folder.h"

namespace {

namespace fs = std::filesystem;

pid_t dead_pid()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(RunFolderTest, FoldersOfEnginesWhoseProcessIsGoneGoWhenTheNextStarts)
{
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const char* kept_tmpdir = std::getenv("TMPDIR");
    const std::string before = kept_tmpdir ? kept_tmpdir : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);

    const std::string dead = std::to_string(dead_pid());
    const std::string left = "orvane-" + dead + "-a1B2c3", left_with_query = "orvane-" + dead + "-zz9Z8y";
    fs::create_directory(tmp.path() + "/" + left);
    fs::create_directory(tmp.path() + "/" + left_with_query);
    std::ofstream(tmp.path() + "/" + left_with_query + "/orvane-query.tex") << "\\end\n";
    const std::string living = "orvane-" + std::to_string(getppid()) + "-q1W2e3";
    const std::string other = "fontconv-" + dead + "-a1B2c3";
    fs::create_directory(tmp.path() + "/" + living);
    fs::create_directory(tmp.path() + "/" + other);

    orvane::RunFolder folder;
    std::string error;
    ASSERT_TRUE(folder.create(&error)) << error;
    const std::string own = fs::path(folder.path()).filename().string();
    EXPECT_EQ(own.rfind("orvane-" + std::to_string(getpid()) + "-", 0), 0u) << own;
    EXPECT_EQ(names_in(tmp.path()), (std::set<std::string>{own, living, other}));
    folder.reset();
    EXPECT_EQ(names_in(tmp.path()), (std::set<std::string>{living, other}));

    if (kept_tmpdir) setenv("TMPDIR", before.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
