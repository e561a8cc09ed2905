// Another program cuts the store's file short or removes it while programs
// use it: none of them dies, each maps the store at its name again, and
// they share one store as before.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "platform/runtime_dir.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace lokadis::testing;

namespace {

struct StoreFileMishap {
    const char* name;
    std::function<int(const char* path)> apply;
    friend void PrintTo(const StoreFileMishap& m, std::ostream* os) { *os << m.name; }
};

// The program's next answer; what the library says on standard error
// (which the helper's output holds too) is passed over.
std::string answer_of(pellix::platform::Process& program) {
    std::string line = read_line(program);
    while (line.starts_with("Lokadis: "))
        line = read_line(program);
    return line;
}

class StoreFileMishaps : public ::testing::TestWithParam<StoreFileMishap> {};

TEST_P(StoreFileMishaps, AttachedProgramsKeepWorkingTogether) {
    LKDMsgCounters* counters = LKDMsgInfo();  // this process is attached too
    ASSERT_NE(counters, nullptr);
    auto program = start_helper({"post-on-signal", "1"});
    ASSERT_TRUE(program);
    ASSERT_EQ(read_line(*program), "attached\n");

    const std::string store_file = pellix::platform::runtime_path("Pellix TeX 9 Cache Memory", ".map");
    ASSERT_EQ(GetParam().apply(store_file.c_str()), 0);

    // Both read the counters through the address they kept, without a
    // lock, as a program's timer does.
    EXPECT_EQ(counters->errors, 0);
    ASSERT_EQ(kill(program->pid(), SIGUSR1), 0);
    EXPECT_EQ(answer_of(*program), "0\n") << "the program ended";

    ASSERT_EQ(LKDMessage("", "ERROR: posted after the mishap", LKD_KIND_ERROR), 1);
    ASSERT_EQ(kill(program->pid(), SIGUSR1), 0);
    EXPECT_EQ(answer_of(*program), "1\n") << "the program sees this process's error: one store again";

    auto listed = run_lkdtool({"messages"});
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    for (const char* text : {"w1-0", "w1-1", "ERROR: posted after the mishap"})
        EXPECT_NE(listed.output.find(text), std::string::npos) << text << " missing from a new program's store:\n"
                                                              << listed.output;
}

INSTANTIATE_TEST_SUITE_P(
    Mishaps, StoreFileMishaps,
    ::testing::Values(StoreFileMishap{"CutToNothing", [](const char* path) { return truncate(path, 0); }},
                      StoreFileMishap{"CutInHalf", [](const char* path) { return truncate(path, 4000000); }},
                      StoreFileMishap{"Removed", [](const char* path) { return unlink(path); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
