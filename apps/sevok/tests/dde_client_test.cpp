// A second start hands its command line to a running instance over the
// command service, or finds none and says so; both end promptly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "build_paths.h"

using pellix::platform::Process;
using namespace std::chrono_literals;

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string work_file(const std::string& name)
{
    const char* root = std::getenv("PELLIX_TEST_ROOT");
    return std::string(root ? root : "/tmp") + "/" + name;
}

// All messages in the store, oldest first, joined by new lines.
std::string stored_messages()
{
    const char* texts[1024];
    int count = LKDGetMessages(texts, 1024);
    std::string all;
    for (int i = count - 1; i >= 0; --i)
        all += std::string(texts[i]) + "\n";
    return all;
}

// A running instance that records what it is handed.
class RunningInstance {
public:
    RunningInstance(const std::string& service, int commands)
        : output_(work_file(service + ".commands"))
    {
        process_ = Process::start({COMMAND_RECORDER, service, output_, std::to_string(commands)});
        for (auto end = std::chrono::steady_clock::now() + 120s;
             process_ && !std::filesystem::exists(output_ + ".ready") && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(50ms);
    }
    bool ready() const { return std::filesystem::exists(output_ + ".ready"); }
    // Waits for the instance to end after its commands; their record.
    std::string commands()
    {
        if (process_)
            process_->wait_for(120s);
        return read_file(output_);
    }
    void kill() { process_->kill(); process_->wait(); }

private:
    std::string output_;
    std::optional<Process> process_;
};

// A second start with these arguments; its exit code, -1 when it hung.
int second_start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {SEND_COMMAND};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The store lives while programs use it: this test uses it too, so
    // what the start posted is still there when it has ended.
    LKDMsgInfo();
    auto run = pellix::platform::run_command(argv, 120s);
    return run.exit_code;
}

TEST(CommandClient, HandsTheJoinedLineToTheRunningInstance)
{
    RunningInstance viewer("Pellix.SEVOK.DDE.3", 1);
    ASSERT_TRUE(viewer.ready());
    EXPECT_EQ(second_start({"Pellix.SEVOK.DDE.3", "-!3", "a.dvi"}), 0);
    EXPECT_EQ(viewer.commands(), "[-!3 a.dvi]\n");
    std::string log = stored_messages();
    EXPECT_NE(log.find("INFO: SendCommand -!3 a.dvi"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Connection Client host=\"localhost\" port=\"Pellix.SEVOK.DDE.3\" "
                       "topic=\"CommandLine\" connected"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("INFO: DDE client Execute..."), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: DDE client disconnected from server"), std::string::npos) << log;
}

TEST(CommandClient, KeepsTextAndEmptyLinesAsTheyAre)
{
    RunningInstance console("Pellix.DDE.Console", 3);
    ASSERT_TRUE(console.ready());
    EXPECT_EQ(second_start({"Pellix.DDE.Console"}), 0);
    EXPECT_EQ(second_start({"Pellix.DDE.Console", "latex", "Grüße.tex"}), 0);
    EXPECT_EQ(second_start({"Pellix.DDE.Console", "my file.tex"}), 0);
    EXPECT_EQ(console.commands(), "[]\n[latex Grüße.tex]\n[\"my file.tex\"]\n");
}

TEST(CommandClient, WithoutAServerItSaysSoAndEnds)
{
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(second_start({"Pellix.SEVOK.DDE.9", "b.dvi"}), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);  // not the toolkit's minutes of waiting
    // The store also holds what earlier tests of this program posted: read
    // from this start's first message on.
    std::string log = stored_messages();
    size_t send = log.rfind("INFO: SendCommand b.dvi");
    ASSERT_NE(send, std::string::npos) << log;
    log.erase(0, send);
    size_t connecting = log.find("INFO: DDE client is connecting...");
    size_t failed = log.find("port=\"Pellix.SEVOK.DDE.9\" topic=\"CommandLine\" failed");
    ASSERT_NE(connecting, std::string::npos) << log;
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_LT(connecting, failed);
    EXPECT_EQ(log.find("Execute"), std::string::npos) << log;
}

TEST(CommandClient, AServiceLeftByADeadInstanceRefusesQuickly)
{
    RunningInstance dead("Pellix.DDE.Marlet", 1);
    ASSERT_TRUE(dead.ready());
    dead.kill();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(second_start({"Pellix.DDE.Marlet", "x.tex"}), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);  // not the toolkit's minutes of waiting
}

// A socket path longer than the socket address holds would be cut, and a
// cut path may be another instance's: an instance id that long is never
// handed over.
TEST(CommandClient, AnOverlongServiceIsNotReachedThroughAnotherOne)
{
    const std::string id(120, '7');
    RunningInstance other("Pellix.SEVOK.DDE." + id, 1);
    EXPECT_EQ(second_start({"Pellix.SEVOK.DDE." + id + "8", "a.dvi"}), 1);
    if (other.ready())
        other.kill();
}

TEST(CommandClient, TheServiceFolderStaysPrivate)
{
    EXPECT_EQ(second_start({"Pellix.SEVOK.DDE.0"}), 1);
    std::string folder = pellix::platform::runtime_dir() + "/dde";
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
