// Making missing files on demand: the path the make command printed is
// taken, checked and cached; names that could be options or leave the
// tree start nothing; a make that hangs is killed at its time-out and the
// next process's make goes on.
#include "helper_processes.h"
#include "lokadis/lokadis.h"
#include "store_setup.h"

#include <chrono>
#include <fcntl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>
#include "build_paths.h"

using namespace lokadis::testing;

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0700);
}

int count_messages_with(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), count = 0;
    for (int i = 0; i < n; ++i)
        count += std::string(texts[i]).find(text) != std::string::npos;
    return count;
}

// The newest messages, oldest first, for failure reports.
std::string recent_messages() {
    const char* texts[40];
    int n = LKDGetMessages(texts, 40);
    std::string all;
    while (n-- > 0)
        all += std::string(texts[n]) + "\n";
    return all;
}

// The last line of a program's output (its reply; what comes before it
// is the make's own talk on standard error).
std::string last_line(const std::string& output) {
    std::vector<std::string> lines = lines_of(output);
    return lines.empty() ? "" : lines.back();
}

class OnDemandMake : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes "$1", or "$1.x" for a name without an extension, in made/
        // and prints its path, as mktextfm does.
        make_it_ = "case \"$1\" in *.*) f=\"$1\";; *) f=\"$1.x\";; esac\n"
                  "echo made > " + root_ + "/made/\"$f\"\n"
                  "echo " + root_ + "/made/\"$f\"\n";
        mkdir(root_.c_str(), 0700);
        mkdir((root_ + "/made").c_str(), 0700);
        // Logs every run, then makes the file in made/ and prints its path
        // among other output, as mktexpk does.
        write_script(root_ + "/fakemake",
                     "echo \"$@\" >> " + root_ + "/runs.log\n"
                     "echo making \"$1\" >&2\n" + make_it_);
        write_script(root_ + "/liar", "echo /etc/passwd\necho " + root_ + "/made/other\n");
        // Writes its pid whole (a file renamed into place), then hangs.
        write_script(root_ + "/slowmake", "echo $$ > " + root_ + "/slow.pid.new\n"
                                          "mv " + root_ + "/slow.pid.new " + root_ + "/slow.pid\n"
                                          "exec sleep 120\n");
        write_script(root_ + "/failmake", "echo \"$@\" >> " + root_ + "/runs.log\nexit 1\n");
        // Make commands are run as written: no variables in them. Only the
        // hung make may reach the time limit: it runs in a program of its
        // own name with a short limit; every other make is a short script
        // with time enough for a busy machine.
        set_up_store("[common]\n"
                     "AutoMakeTimeout=300\n"
                     "[lokadis_tests]\nAutoMake=1\n"
                     "[lkdtool]\nAutoMake=1\n"
                     "[hasty]\nAutoMake=1\nAutoMakeTimeout=3\n"
                     "[LKD]\n"
                     "made=$SELFAUTOPARENT/made+.x*" + root_ + "/fakemake\n"
                     "lying=$SELFAUTOPARENT/made*" + root_ + "/liar\n"
                     "slow=$SELFAUTOPARENT/made*" + root_ + "/slowmake\n"
                     "failing=$SELFAUTOPARENT/made*" + root_ + "/failmake\n");
        LKDReady("lokadis_tests");
    }
    std::string runs() { return read_file(root_ + "/runs.log"); }
    std::string root_ = test_root() + "/installation";
    std::string make_it_;
};

TEST_F(OnDemandMake, MadeFileIsReturnedAndCached) {
    const char* path = LKDearch("made", "font");
    ASSERT_NE(path, nullptr) << recent_messages();
    EXPECT_EQ(std::string(path), root_ + "/made/font.x");
    EXPECT_EQ(runs(), "font\n");
    EXPECT_EQ(LKDSearchStatus(), nullptr);
    remove((root_ + "/made/font.x").c_str());
    ASSERT_NE(LKDearch("made", "font"), nullptr);  // from the cache: no second run
    EXPECT_EQ(runs(), "font\n");
}

// The shared cache forgets absent names at a restart; the process still
// remembers that the make failed and does not run it again, not even for
// a forced search. Another name is still made.
TEST_F(OnDemandMake, FailedMakeIsNotTriedAgainWhileTheProcessLives) {
    EXPECT_EQ(LKDearch("failing", "unmakeable"), nullptr);
    EXPECT_EQ(runs(), "unmakeable\n");
    EXPECT_STREQ(LKDFind("!Finish"), "[LKD is Finished NOW]");
    EXPECT_EQ(LKDearch("failing", "unmakeable"), nullptr);
    EXPECT_EQ(LKDearch("*failing", "unmakeable"), nullptr);
    EXPECT_EQ(runs(), "unmakeable\n");
    EXPECT_EQ(LKDearch("failing", "other-unmakeable"), nullptr);
    EXPECT_EQ(runs(), "unmakeable\nother-unmakeable\n");
}

// Threads of one process asking at once for a name whose make fails run
// the make once between them, whichever of them comes first.
TEST_F(OnDemandMake, ThreadsAskingTogetherRunAFailingMakeOnce) {
    std::vector<std::thread> threads;
    std::vector<const char*> found(4, "not asked");
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&found, i] { found[i] = LKDearch("failing", "unmakeable-together"); });
    for (std::thread& t : threads)
        t.join();
    for (const char* path : found)
        EXPECT_EQ(path, nullptr);
    EXPECT_EQ(runs(), "unmakeable-together\n");
}

std::vector<std::string> states;
void record_state(const char* state) { states.push_back(state ? state : "(none)"); }

// A process that detached is a new process to the library: the make that
// failed is tried again, with the modes and without the notifier of before.
TEST_F(OnDemandMake, ADetachedProcessStartsOver) {
    EXPECT_EQ(LKDearch("failing", "unmakeable"), nullptr);
    EXPECT_STREQ(LKDFind("!NoMake"), "[AutoMake is disabled]");
    states.clear();
    LKDSetStateNotifier(record_state);
    LKDDetach();
    EXPECT_EQ(LKDearch("*failing", "unmakeable"), nullptr);
    EXPECT_EQ(runs(), "unmakeable\nunmakeable\n");
    EXPECT_TRUE(states.empty());
}

TEST_F(OnDemandMake, StateNotifierHearsTheMakeCommand) {
    states.clear();
    EXPECT_EQ(LKDSetStateNotifier(record_state), record_state);
    ASSERT_NE(LKDearch("made", "noted"), nullptr);
    LKDSetStateNotifier(nullptr);
    EXPECT_EQ(states, (std::vector<std::string>{root_ + "/fakemake noted", "(none)"}));
}

// The make tool never makes on demand itself, whatever its section says.
TEST_F(OnDemandMake, ProgramNamedMakletStartsWithMakingDisabled) {
    std::string maklet = root_ + "/Maklet";
    write_file(maklet, read_file(LKD_TOOL));
    chmod(maklet.c_str(), 0700);
    write_file(root_ + "/TEXMF.INI", read_file(root_ + "/TEXMF.INI") + "[Maklet]\nAutoMake=1\n");
    set_up_store_again();
    auto run = pellix::platform::run_command({maklet, "request", "<made>font", "!Make", "<made>font2"});
    EXPECT_EQ(run.output.substr(0, 17), "[file not found]\n") << run.output;
    EXPECT_EQ(last_line(run.output), root_ + "/made/font2.x");
    EXPECT_EQ(runs(), "font2\n");
}

TEST_F(OnDemandMake, NoMakeStartsNothing) {
    EXPECT_STREQ(LKDFind("!NoMake"), "[AutoMake is disabled]");
    EXPECT_EQ(LKDearch("made", "font"), nullptr);
    EXPECT_STREQ(LKDSearchStatus(), "[file not found]");
    EXPECT_FALSE(exists(root_ + "/runs.log"));
}

// A search while making is off (a window's paint) leaves the name to be
// made by the next search that may make it, in any program of the store.
TEST_F(OnDemandMake, ANameNotMadeWhileMakingWasOffIsMadeLater) {
    EXPECT_STREQ(LKDFind("!NoMake"), "[AutoMake is disabled]");
    EXPECT_EQ(LKDearch("made", "font"), nullptr);
    EXPECT_STREQ(LKDFind("!Make"), "[AutoMake is enabled]");
    const char* path = LKDearch("made", "font");
    ASSERT_NE(path, nullptr) << recent_messages();
    EXPECT_EQ(std::string(path), root_ + "/made/font.x");
    EXPECT_EQ(runs(), "font\n");
}

TEST_F(OnDemandMake, PrintedPathOfAnotherFileIsNotTaken) {
    write_file(root_ + "/made/other", "x");
    EXPECT_EQ(LKDearch("lying", "wanted"), nullptr);
    EXPECT_EQ(count_messages_with("ERROR: AutoMake made no file for: wanted"), 1);
}

TEST_F(OnDemandMake, HostileNamesStartNoProcessAndCreateNoFile) {
    std::string marker = root_ + "/p";
    bool tmp_p_existed = exists("/tmp/p");
    const std::string names[] = {"x;touch /tmp/p", "x;touch " + marker, "-rf", "a b", "../x", "fonts/../../x", "x\ny", "$(touch " +
                                 marker + ")", "\"-rf\""};
    for (const std::string& name : names) {
        EXPECT_EQ(LKDearch("made", name.c_str()), nullptr) << name;
        EXPECT_STREQ(LKDFind(("<made>" + name).c_str()), "[file not found]") << name;
    }
    EXPECT_FALSE(exists(root_ + "/runs.log"));
    EXPECT_FALSE(exists(marker));
    if (!tmp_p_existed) {
        EXPECT_FALSE(exists("/tmp/p"));
    }
    EXPECT_EQ(count_messages_with("Running"), 0);
}

// The make tool takes only TeX Live's three tools, plain options and a
// plain name; it prints the made file's path last.
TEST_F(OnDemandMake, MakletRefusesWhatIsNotAPlainMakeRequest) {
    const std::vector<std::vector<std::string>> refused = {
        {"sh", "-c", "x"},                 // not one of the tools
        {"mktextfm", "-rf"},               // option-like name
        {"mktextfm", "../x"},              // out of the tree
        {"mktexpk", "--dpi", "1;id", "x"}, // option with syntax in it
        {"mktexpk", "--destdir", "/tmp", "cmr10.600pk"},  // a place to write to
        {"mktextfm", "--destdir=/tmp", "cmr10"},          // the same in one word
        {"mktexpk", "--dpi", "cmr10.600pk"},              // option without its value
        {"mktextfm"},                      // no name
    };
    for (std::vector<std::string> args : refused) {
        args.insert(args.begin(), LKD_MAKLET);
        auto run = pellix::platform::run_command(args);
        EXPECT_EQ(run.exit_code, 2) << args[1] << " " << run.output;
    }
}

TEST_F(OnDemandMake, MakletRunsTheToolWithNoInputAndPrintsThePathLast) {
    mkdir((root_ + "/bin").c_str(), 0700);
    // A stand-in for mktextfm, first on PATH: reports what it reads from
    // standard input, and makes the font.
    write_script(root_ + "/bin/mktextfm", "if read line; then echo \"read: $line\" >&2; fi\n"
                                          "echo made > " + root_ + "/made/\"$1\".tfm\n"
                                          "echo " + root_ + "/made/\"$1\".tfm\n"
                                          "echo mktextfm: done >&2\n");
    pellix::platform::ProcessOptions options;
    options.stdin_null = false;
    options.extra_env = {"PATH=" + root_ + "/bin:" + std::getenv("PATH")};
    // maklet inherits a standard input with a line in it.
    write_file(root_ + "/input", "typed by nobody\n");
    int saved = dup(0), input = open((root_ + "/input").c_str(), O_RDONLY);
    dup2(input, 0);
    auto run = pellix::platform::run_command({LKD_MAKLET, "mktextfm", "cmq10"}, std::chrono::seconds(120), options);
    dup2(saved, 0);
    close(saved);
    close(input);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(last_line(run.output), root_ + "/made/cmq10.tfm");
    EXPECT_EQ(run.output.find("read:"), std::string::npos) << run.output;
}

TEST_F(OnDemandMake, NamesWithSubfoldersAndPlusSignsAreMade) {
    mkdir((root_ + "/made/sub").c_str(), 0700);
    ASSERT_NE(LKDearch("made", "sub/a+b-c_d.x"), nullptr) << recent_messages();
    EXPECT_EQ(runs(), "sub/a+b-c_d.x\n");
}

// The first process's make hangs; the second waits for the make lock and
// runs its own make once the first is killed at its time-out.
TEST_F(OnDemandMake, HungMakeIsKilledAndTheNextProcessGoesOn) {
    std::string hasty = root_ + "/hasty";
    write_file(hasty, read_file(LKD_TOOL));
    chmod(hasty.c_str(), 0700);
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    auto first = pellix::platform::Process::start({hasty, "request", "<slow>stuck"}, options);
    ASSERT_TRUE(first);
    // The pid is whole once its line ends.
    std::string pid_line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((pid_line = read_file(root_ + "/slow.pid")).empty() || pid_line.back() != '\n') {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the hung make never wrote its pid";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_t sleeper = std::stoi(pid_line);

    // The second process queues behind the hung make and still gets its
    // file once that make is stopped.
    auto second = run_lkdtool({"request", "<made>after"});
    EXPECT_EQ(last_line(second.output), root_ + "/made/after.x");
    EXPECT_EQ(last_line(first->read_all_output()), "[file not found]");
    EXPECT_EQ(first->wait(), 0);
    EXPECT_NE(kill(sleeper, 0), 0);  // the hung make is gone, not left behind
}

// A cache restart while a search runs: the search runs again on the new
// tables instead of storing into dropped ones, and the path handed out
// before stays intact.
TEST_F(OnDemandMake, RestartDuringTheSearchIsSurvived) {
    write_file(root_ + "/made/kept.x", "x");
    const char* kept = LKDearch("made", "kept");
    ASSERT_NE(kept, nullptr);
    // The make restarts the cache from another process and fills the
    // arena where the old tables were.
    write_script(root_ + "/fakemake",
                 "echo \"$@\" >> " + root_ + "/runs.log\n" + std::string(LKD_TOOL) +
                     " request '!Finish' '!NoMake' '<made>filler1' '<made>filler2' >/dev/null\n" +
                 make_it_);
    EXPECT_EQ(std::string(LKDFind("<made>fresh")), root_ + "/made/fresh.x");
    EXPECT_EQ(count_messages_with("searching again: fresh"), 1);
    EXPECT_EQ(runs(), "fresh\n");  // made once, in the first round
    EXPECT_EQ(std::string(kept), root_ + "/made/kept.x");
    EXPECT_STREQ(LKDFind("!NoMake"), "[AutoMake is disabled]");
    remove((root_ + "/made/fresh.x").c_str());
    EXPECT_EQ(std::string(LKDFind("<made>fresh")), root_ + "/made/fresh.x");  // cached in the new tables
}

}  // namespace
