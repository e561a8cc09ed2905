// Marlet as a user meets it: it starts on a display with its prolog and
// registers its instance, a second start hands its command line (with the
// folder it was started in) to the first and ends, events reach the
// prolog, modified buffers are saved by the timer, a failed start asks
// and ends, and the script closes the program in order.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/ipc.h>
#include <wx/utils.h>

#include "apps/marlet/marlet_app.h"
#include "lokadis/lokadis.h"
#include "platform/dde_path.h"
#include "platform/process.h"
#include "shell/dde_server.h"
#include "tests/gtest_main/case_world.h"

namespace {

using namespace std::chrono_literals;
using pellix::platform::Process;
using pellix::platform::ProcessOptions;

const std::string kProgram = PELLIX_BINARY_DIR "/apps/marlet/marlet";

// Run whole, each case starts from a clean world: no instance, lock, store,
// command server or kept geometry of the cases before. The programs a case
// started are killed when their Process goes at its end.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool posted(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    for (int i = 0; i < n; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos) return true;
    return false;
}

int count_posted(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos) ++count;
    return count;
}

// The newest messages of the ring, oldest first, one a line.
std::string recent_messages() {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = std::min(LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), 40);
    std::string all;
    for (int i = n - 1; i >= 0; --i) all += std::string(texts[i]) + "\n";
    return all;
}

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

// The user's INI puts a folder of test prologs before the installation's.
void use_prologs_from(const std::string& folder) {
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    mkdir((config + "/Pellix").c_str(), 0700);
    std::ofstream ini(config + "/Pellix/texmf.ini");
    ini << "[LKD]\nVM=" << folder << "//;" PELLIX_TEXMF_DIR "/VM//\n";
}

const std::string kData = PELLIX_SOURCE_DIR "/apps/marlet/tests/data/";

bool display_refused(const std::string& output) {
    return output.find("Unable to initialize GTK") != std::string::npos ||
           output.find("cannot open display") != std::string::npos;
}

ProcessOptions program_options(const std::string& folder) {
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    return options;
}

struct Ended {
    int code;
    std::string output;
};

std::optional<Ended> run_to_end(const std::vector<std::string>& args, const std::string& folder) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        std::optional<Process> p = Process::start(argv, program_options(folder));
        if (!p) return std::nullopt;
        std::optional<int> code = p->wait_for(30s);
        if (!code) return std::nullopt;
        std::string output = p->read_all_output();
        if (!display_refused(output)) return Ended{*code, output};
    }
    return std::nullopt;
}

// Starts the first instance and waits until its window is registered.
std::optional<Process> start_first(const std::vector<std::string>& args, std::string* why) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        std::optional<Process> p = Process::start(argv, program_options(test_root()), why);
        if (!p) return std::nullopt;
        wait_until([&] { return FindFrame("Ombrel") != 0 || !p->running(); });
        // The command server is up once start-up has run the command line.
        if (FindFrame("Ombrel") && p->running() && wait_until([] { return posted("EVENT CommandLine "); }))
            return p;
        p->kill();
        *why = p->read_all_output();
        if (!display_refused(*why)) return std::nullopt;
    }
    return std::nullopt;
}

bool execute(const char* text) {
    wxClient client;
    std::unique_ptr<wxConnectionBase> c(client.MakeConnection(
        "localhost", wxString::FromUTF8(DDE_ServicePath("Pellix.DDE.Marlet").c_str()), "CommandLine"));
    if (!c) return false;
    const bool done = c->Execute(text);
    c->Disconnect();
    return done;
}

class MarletProgram : public ::testing::Test {
protected:
    void SetUp() override { use_prologs_from(kData + "recording"); }
    wxInitializer toolkit_;
};

TEST_F(MarletProgram, TheInstanceNameCarriesTheLogin) {
    EXPECT_EQ(marlet::InstanceName(), "Pellix-Marlet-" + wxGetUserId());
}

TEST_F(MarletProgram, ASecondStartHandsItsLineWithItsFolderToTheFirst) {
    std::string why;
    std::optional<Process> first = start_first({"first.tex"}, &why);
    ASSERT_TRUE(first) << why;
    EXPECT_EQ(FindFrame("Ombrel") >> 10, static_cast<LKDWindow>(first->pid()));
    EXPECT_TRUE(posted("INFO: Marlet Started: GO..."));
    EXPECT_TRUE(posted("EVENT CommandLine \"-d" + test_root() + "\" first.tex"));
    EXPECT_TRUE(posted("INFO: DDE server started Pellix.DDE.Marlet"));

    const std::string elsewhere = test_root() + "/other place";
    mkdir(elsewhere.c_str(), 0700);
    std::optional<Ended> second = run_to_end({"my file.tex", "b.tex"}, elsewhere);
    ASSERT_TRUE(second) << "the second start kept running";
    EXPECT_EQ(second->code, 0) << "a hand-off that went through is a success\n" << second->output;
    // The script's print breaks long lines: the whole line shows where
    // the server hands it on, its start where the prolog got it.
    EXPECT_TRUE(wait_until([&] { return posted("Received Cmd: \"-d" + elsewhere + "\" \"my file.tex\" b.tex"); }))
        << "the first instance got the line:\n" << recent_messages() << second->output;
    EXPECT_TRUE(wait_until([&] { return posted("EVENT CommandLine \"-d" + elsewhere + "\""); }));
    EXPECT_TRUE(first->running());
    EXPECT_EQ(FindFrame("Ombrel") >> 10, static_cast<LKDWindow>(first->pid())) << "still the first's window";
}

// Events without a view (command lines, menus, the timer) run for the
// selected "Sources" page: a new page is selected, and when the current
// page goes the one selected next takes its place.
TEST_F(MarletProgram, ViewlessEventsRunForTheSelectedSourcePage) {
    const std::string a = test_root() + "/a.tex", b = test_root() + "/b.tex";
    std::ofstream(a) << "a\n";
    std::ofstream(b) << "b\n";
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    auto which = [](const std::string& name, int times) {
        return wait_until([&] { return count_posted("WHICH " + name) == times; }, 10s);
    };
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which("none", 1)) << recent_messages();
    ASSERT_TRUE(execute(("open " + a).c_str()));
    ASSERT_TRUE(execute(("open " + b).c_str()));
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which(b, 1)) << "the newest page is selected\n" << recent_messages();
    ASSERT_TRUE(execute("kill"));
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which(a, 1)) << "the remaining page took over\n" << recent_messages();
    ASSERT_TRUE(execute("kill"));
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which("none", 2)) << recent_messages();
    EXPECT_TRUE(p->running());
}

TEST_F(MarletProgram, TheTimerSavesAModifiedBufferAfterAQuietSecond) {
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(execute(("edit " + source).c_str()));
    ASSERT_TRUE(wait_until([] { return posted("INFO: changed"); }));
    EXPECT_TRUE(wait_until([&] {
        std::ostringstream text;
        text << std::ifstream(source).rdbuf();
        return text.str().rfind("saved by the timer\n", 0) == 0;
    }, 10s)) << "the buffer reached the disk";
}

TEST_F(MarletProgram, TellsTheScriptWhenErrorsArrive) {
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    LKDMessage("Sevok: ", "ERROR: page lost", LKD_KIND_ERROR);
    EXPECT_TRUE(wait_until([] { return posted("EVENT $MessagesState 2"); }, 10s));
}

TEST_F(MarletProgram, ClosesInOrderWhenTheScriptEndsIt) {
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(execute("quit"));
    std::optional<int> code = p->wait_for(20s);
    ASSERT_TRUE(code) << "still running after the script asked to end";
    EXPECT_EQ(*code, 0);
    std::ostringstream conf;
    conf << std::ifstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/Marlet.conf").rdbuf();
    EXPECT_NE(conf.str().find("WinConf-933="), std::string::npos) << "the pane layout was kept:\n" << conf.str();

    std::optional<Process> again = start_first({}, &why);
    EXPECT_TRUE(again) << "the instance name is free again: " << why;
}

TEST(MarletInstalledProlog, OpensFilesNamedRelativeToTheStartFolder) {
    wxInitializer toolkit;
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::string why;
    std::optional<Process> p;
    for (int attempt = 0; attempt < 10 && !p; ++attempt) {
        p = Process::start({kProgram, "paper.tex"}, program_options(test_root()), &why);
        ASSERT_TRUE(p) << why;
        if (!wait_until([&] { return posted("INFO: Opened ") || !p->running(); }) || !p->running()) {
            p->kill();
            why = p->read_all_output();
            p.reset();
            if (!display_refused(why)) break;
        }
    }
    ASSERT_TRUE(p) << why;
    EXPECT_TRUE(posted("INFO: Opened " + source)) << recent_messages();
    EXPECT_TRUE(posted("INFO: AutoSave: Disabled, delay 20 sec, idle delay 1 sec"))
        << "reported before the prolog set its own values";
    EXPECT_FALSE(posted("ERROR: not found splash image")) << "the installation has the splash bitmap";
}

struct FailedStart {
    const char* prologs;
    const char* reason;
};

class MarletFailedStart : public ::testing::TestWithParam<FailedStart> {
protected:
    wxInitializer toolkit_;
};

TEST_P(MarletFailedStart, AsksAboutTheProblemAndEnds) {
    use_prologs_from(kData + GetParam().prologs);
    std::optional<Ended> ended = run_to_end({}, test_root());
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_NE(ended->code, 0) << ended->output;
    EXPECT_TRUE(posted(GetParam().reason));
    EXPECT_TRUE(posted("INFO: Question: Pellix Marlet Initialization Error"));
}

INSTANTIATE_TEST_SUITE_P(Prologs, MarletFailedStart,
    ::testing::Values(FailedStart{"missing", "ERROR: Can't locate prolog: '<VM>Marlet/StartUp.ctr'"},
                      FailedStart{"failing", "ERROR: Problems with execution of prolog: "}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.prologs); });

}  // namespace
