// The refkeep program itself: one window per document, a second start
// handing its command over and ending.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "build_paths.h"

namespace {

using namespace std::chrono_literals;
using pellix::platform::Process;

// Polls every 50 ms and gives up after 120 s, so a slow machine delays the test instead of failing
// it.
bool wait_until(const std::function<bool()>& done)
{
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Searches the current contents of the message store, which is how this process sees what the
// started programs report.
bool posted(const std::string& text)
{
    const char* messages[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(messages, LKD_MESSAGE_CAPACITY);
    for (int i = 0; i < n; ++i)
        if (std::string(messages[i]).find(text) != std::string::npos) return true;
    return false;
}

TEST(Program, SecondStartForTheSameDocumentHandsItsFilesOver)
{
    auto dir = std::filesystem::path(getenv("HOME")) / "doc";
    std::filesystem::create_directories(dir);
    std::ofstream((dir / "a.bib").string()) << "@misc{a, note={n}}\n";
    std::ofstream((dir / "b.bib").string()) << "@misc{b, note={n}}\n";
    std::string document = "-d" + (dir / "paper.tex").string();

    auto first = Process::start({REFKEEP_PROGRAM, document, "a"});
    ASSERT_TRUE(first.has_value());
    // This must equal the name the program registers its window under, character for character, or
    // FindFrame finds nothing.
    std::string instance = "Refkeep - " + (dir / "paper.tex").string();
    // The second start may come only after this, since it needs a registered window to hand its
    // command to.
    ASSERT_TRUE(wait_until([&] { return FindFrame(instance.c_str()) != 0; })) << "first window never registered";
    // a.bib must be loaded before the second start, or there would be nothing to close when b.bib
    // takes its place.
    ASSERT_TRUE(wait_until([&] { return posted("Loading: " + (dir / "a.bib").string()); }));

    auto second = Process::start({REFKEEP_PROGRAM, document, "b"});
    ASSERT_TRUE(second.has_value());
    std::optional<int> code = second->wait_for(120s);
    ASSERT_TRUE(code.has_value()) << "second start did not end";
    EXPECT_EQ(*code, 0);

    EXPECT_TRUE(wait_until([&] { return posted("Loading: " + (dir / "b.bib").string()); }));
    // The command handed over replaces the list of files: the first window loads b.bib and drops
    // a.bib.
    EXPECT_TRUE(wait_until([&] { return posted("Close Unused Bib file: " + (dir / "a.bib").string()); }));
    EXPECT_TRUE(first->running());
    // The first program keeps its window open and has to be ended here.
    first->kill();
}

}  // namespace
