// Several processes post into one ring; one of them is killed while it
// holds the store's lock.
#include "helper_processes.h"
#include "tests/lock_watch/lock_watch.h"
#include "lokadis/lokadis.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>

using namespace lokadis::testing;

namespace {

const char kStoreLock[] = "Pellix TeX 9 Cache Mutex";

// The helper's kind for its message number seq.
int kind_of(int seq) { return seq % 10 == 0 ? 5 : seq % 10 == 1 ? 4 : 1; }

TEST(ManyProcesses, KilledLockHolderDoesNotStopTheOthers) {
    constexpr int kPosts = 500;
    LKDMsgCounters* counters = LKDMsgInfo();
    ASSERT_NE(counters, nullptr);
    counters->posted = counters->warnings = counters->errors = 0;

    auto victim = start_helper({"post-then-hold", "3", std::to_string(kPosts)});
    ASSERT_TRUE(victim);
    ASSERT_EQ(read_line(*victim), "holding\n");

    std::vector<pellix::platform::Process> posters;
    for (int id = 0; id < 3; ++id) {
        auto p = start_helper({"post", std::to_string(id), std::to_string(kPosts)});
        ASSERT_TRUE(p);
        posters.push_back(std::move(*p));
    }
    // The posters queue behind the holder before it dies.
    ASSERT_TRUE(pellix::testing::Wait_For_Named_Lock_Waiters(kStoreLock, 3)) << "the posters never waited for the lock";
    victim->kill();
    EXPECT_EQ(victim->wait(), 128 + 9);
    // The killed holder's lock goes with it: a poster left waiting would
    // wait for good.
    for (auto& p : posters) {
        auto code = p.wait_for(std::chrono::seconds(120));
        ASSERT_TRUE(code) << "a poster was still waiting after 120 s";
        EXPECT_EQ(*code, 0);
    }

    auto listed = run_lkdtool({"messages", "1030"});
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    std::vector<std::string> lines = lines_of(listed.output);
    ASSERT_EQ(lines.size(), 1024u);
    std::regex shape("([0-9]+) w([0-3])-([0-9]{3})");
    std::set<std::string> distinct;
    std::map<int, int> last_seq;  // per poster: message number seen last (older ones follow)
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        int id = std::stoi(m[2]), seq = std::stoi(m[3]);
        EXPECT_EQ(std::stoi(m[1]), kind_of(seq)) << line;
        EXPECT_LT(seq, kPosts);
        if (last_seq.count(id)) {
            EXPECT_LT(seq, last_seq[id]) << "not newest first: " << line;
        }
        last_seq[id] = seq;
        distinct.insert(line);
    }
    EXPECT_EQ(distinct.size(), 1024u);
    for (int id = 0; id < 3; ++id)
        EXPECT_TRUE(distinct.count("1 w" + std::to_string(id) + "-499")) << "newest of poster " << id;

    int warnings = 0, errors = 0;
    for (int seq = 0; seq < kPosts; ++seq) {
        warnings += kind_of(seq) == 4;
        errors += kind_of(seq) == 5;
    }
    auto info = run_lkdtool({"info"});
    EXPECT_EQ(info.output, "stored 1024\nposted " + std::to_string(4 * kPosts) + "\nwarnings " +
                               std::to_string(4 * warnings) + "\nerrors " + std::to_string(4 * errors) + "\n");
}

}  // namespace
