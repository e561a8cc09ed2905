// The word processor as a user meets it: it starts on a display with the
// installed prolog and waits in its event loop, shows and edits the source
// it was started on, takes command lines from
// other programs, starts after an instance that is still starting, ends
// when its prolog cannot run, and closes in order when the script asks.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/ipc.h>

#include "lokadis/lokadis.h"
#include "platform/named_lock.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/lock_watch/lock_watch.h"
#include "tests/program_kit/command_server.h"
#include "tests/program_kit/desktop.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

using namespace std::chrono_literals;
using pellix::platform::Process;
using pellix::platform::ProcessOptions;
using namespace pellix::testing;

const std::string kProgram = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";

// Run whole, each case starts from a clean world: no instance, lock, store,
// command server or kept geometry of the cases before. The programs a case
// started are killed when their Process goes at its end.
const bool kOwnWorlds = GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

// The user's INI puts a folder of test prologs before the installation's,
// and may name the folder where programs are found.
void use_prologs_from(const std::string& folder, const std::string& programs = "",
                      const std::string& bitmaps = "") {
    std::string entries = "VM=" + folder + "//;" + PELLIX_TEXMF_DIR + "/VM//\n";
    if (!programs.empty()) entries += "Program=" + programs + "//\n";
    if (!bitmaps.empty()) entries += "Bitmap=" + bitmaps + "//\n";
    Write_User_Texmf_Ini(entries);
}

ProcessOptions program_options(const char* answer = "no") {
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = test_root();
    options.extra_env = {std::string("PELLIX_SCRIVLA_ANSWER=") + answer};
    return options;
}

std::vector<std::string> scrivla_with(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Runs the program to its end (it is expected to end by itself).
std::optional<Ended> run_to_end(const std::vector<std::string>& args, const char* answer = "no") {
    return Run_Program_To_End(scrivla_with(args), program_options(answer));
}

// Starts an instance and waits until it is registered under name; the
// process, or nullopt with the reason in *why.
std::optional<Process> start_registered(const std::string& name, const std::vector<std::string>& args,
                                        std::string* why, const char* answer = "no") {
    return Start_Program_Until(scrivla_with(args), program_options(answer),
                               [&](pid_t pid) { return Registered_By(name, pid); }, why);
}

std::string service_of(LKDWindow window) { return "Pellix.DDE.Scrivla-" + std::to_string(window); }

// A conversation with an instance's command server.
std::unique_ptr<wxConnectionBase> connect(LKDWindow window, const char* topic = "CommandLine") {
    return Connect_Command_Server(service_of(window), topic);
}

std::optional<std::string> request(LKDWindow window, const char* item, size_t* size = nullptr) {
    std::unique_ptr<wxConnectionBase> c = connect(window);
    if (!c) return std::nullopt;
    size_t n = 0;
    const void* data = c->Request(item, &n, wxIPC_TEXT);
    std::optional<std::string> answer;
    if (data) answer.emplace(static_cast<const char*>(data), n);
    if (size) *size = n;
    c->Disconnect();
    return answer;
}

bool execute(LKDWindow window, const char* text) { return Execute_Command(service_of(window), text); }

class ScrivlaProgram : public ::testing::Test {
protected:
    wxInitializer toolkit_;
};

TEST_F(ScrivlaProgram, StartsWithTheInstalledPrologAndServesCommands) {
    // Opening a TeX source typesets it: the requests and the hand-over
    // below may arrive while the engine works, and none is lost.
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "\\documentclass{article}\n\\begin{document}\nPaper.\n\\end{document}\n";
    std::string why;
    std::optional<Process> first = start_registered("Scrivla-0", {source}, &why);
    ASSERT_TRUE(first) << why;
    const LKDWindow window = FindFrame("Scrivla-0");
    EXPECT_EQ(window >> 10, static_cast<LKDWindow>(first->pid()));
    EXPECT_TRUE(Posted("INFO: Scrivla Started: GO..."));
    EXPECT_TRUE(Wait_Until([&] { return Posted("INFO: Opened " + source); })) << "the command line reached the prolog";

    // Answers come from the running event loop.
    size_t size = 0;
    EXPECT_EQ(request(window, "bytes[3]", &size), std::optional<std::string>("123"));
    EXPECT_EQ(size, 3u);
    std::optional<std::string> date = request(window, "Date+len", &size);
    ASSERT_TRUE(date);
    EXPECT_EQ(size, std::string(date->c_str()).size() + 1) << "the size counts the NUL";
    EXPECT_NE(date->find(' '), std::string::npos) << "time, a blank, the date";
    std::optional<std::string> full = request(window, "Date", &size);
    ASSERT_TRUE(full);
    EXPECT_FALSE(std::string(full->c_str()).empty());
    EXPECT_FALSE(request(window, "Datex"));
    EXPECT_FALSE(connect(window, "commandline")) << "topics compare with their case";

    EXPECT_TRUE(execute(window, "handed-over.tex"));
    EXPECT_TRUE(Wait_Until([] { return Posted("INFO: Opened handed-over.tex"); }));
}

// The editor's questions reach the program's boxes: a source whose
// recovery copy a crash left is offered it, and taking it loads the copy.
TEST_F(ScrivlaProgram, OffersTheRecoveryCopyThatACrashLeft) {
    const std::string source = test_root() + "/crashed.tex";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::ofstream(source + "-AutoSave") << "\\documentclass{article}\nTyped before the crash.\n";
    std::string why;
    std::optional<Process> p = start_registered("Scrivla-0", {source}, &why, "yes");
    ASSERT_TRUE(p) << why;
    EXPECT_TRUE(Wait_Until([] { return Posted("INFO: Question: AutoRecovery Save"); })) << Recent_Messages();
    EXPECT_TRUE(Wait_Until([&] { return Posted("Load file: " + source + "-AutoSave"); })) << Recent_Messages();
}

TEST_F(ScrivlaProgram, StartsWithoutItsSplashBitmap) {
    use_prologs_from(PELLIX_TEXMF_DIR, "", std::string(PELLIX_SOURCE_DIR) + "/shell/tests/data/missing");
    std::string why;
    std::optional<Process> p = start_registered("Scrivla-0", {}, &why);
    ASSERT_TRUE(p) << why;
    EXPECT_TRUE(Posted("ERROR: not found splash image: scrivla.bmp"));
}

TEST_F(ScrivlaProgram, TellsTheScriptWhenWarningsArrive) {
    std::string why;
    std::optional<Process> first = start_registered("Scrivla-0", {}, &why);
    ASSERT_TRUE(first) << why;
    LKDMessage("Sevok: ", "WARNING: font not found", LKD_KIND_WARNING);
    EXPECT_TRUE(Wait_Until([] { return Posted("INFO: Messages state 1"); }));
    LKDMessage("Sevok: ", "ERROR: page lost", LKD_KIND_ERROR);
    EXPECT_TRUE(Wait_Until([] { return Posted("INFO: Messages state 2"); }));
}

// One Scrivla: a second start waits until the first has finished its
// start-up, hands it its files (their names made absolute, the starts run
// in different folders) and ends without a window of its own.
TEST_F(ScrivlaProgram, ASecondStartWaitsForTheFirstsStartUpAndHandsItsFilesOver) {
    pellix::platform::NamedLock lock("Pellix Scrivla Lock-0");
    ASSERT_TRUE(lock.lock());
    std::optional<Process> first = Process::start({kProgram}, program_options());
    ASSERT_TRUE(first);
    ASSERT_TRUE(Wait_For_Named_Lock_Waiters("Pellix Scrivla Lock-0", 1)) << "the start-up never waited for the lock";
    EXPECT_EQ(FindFrame("Scrivla-0"), 0u) << "registered while another start-up held the lock";
    lock.unlock();
    ASSERT_TRUE(Wait_Until([] { return FindFrame("Scrivla-0") != 0; })) << first->read_all_output();

    const std::string folder = test_root() + "/elsewhere";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::ofstream(folder + "/second.tex") << "\\documentclass{article}\n\\begin{document}\nSecond.\n\\end{document}\n";
    ProcessOptions options = program_options();
    options.working_dir = folder;
    std::optional<Ended> second = Run_Program_To_End(scrivla_with({"second.tex"}), options);
    ASSERT_TRUE(second) << "the second start kept running";
    EXPECT_EQ(second->code, 0) << second->output;
    EXPECT_TRUE(Wait_Until([&] { return Posted("INFO: Opened " + folder + "/second.tex"); })) << Recent_Messages();
    EXPECT_EQ(FindFrame("Scrivla-1"), 0u) << "a second window registered";
    EXPECT_EQ(FindFrame("Scrivla-0") >> 10, static_cast<LKDWindow>(first->pid()));
}

struct FailedStart {
    const char* prologs;  // folder of test prologs, relative to the test data
    const char* reason;
};

using ScrivlaFailedStartYes = ScrivlaProgram;

class ScrivlaFailedStart : public ::testing::TestWithParam<FailedStart> {
protected:
    wxInitializer toolkit_;
};

TEST_P(ScrivlaFailedStart, AsksAboutTheProblemAndEnds) {
    use_prologs_from(std::string(PELLIX_SOURCE_DIR) + "/shell/tests/data/" + GetParam().prologs);
    std::optional<Ended> ended = run_to_end({});
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_EQ(ended->code, 255) << "the toolkit's code for a start that ends in its initialisation\n" << ended->output;
    EXPECT_TRUE(Posted(GetParam().reason));
    EXPECT_TRUE(Posted("INFO: Question: Pellix Scrivla Initialization Error"));
    EXPECT_FALSE(Posted("INFO: Launch ")) << "answered No: the messages program is not started";
    EXPECT_EQ(FindFrame("Scrivla-0"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Prologs, ScrivlaFailedStart,
    ::testing::Values(FailedStart{"missing", "ERROR: Can't locate prolog: '<VM>Scrivla/StartUp.ctr'"},
                      FailedStart{"failing", "ERROR: Problems with execution of prolog: "}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.prologs); });

TEST_F(ScrivlaFailedStartYes, AnsweringYesStartsTheMessagesProgram) {
    const std::string programs = test_root() + "/programs";
    mkdir(programs.c_str(), 0700);
    const std::string messages = programs + "/messages";
    std::ofstream(messages) << "#!/bin/sh\ntouch \"$0.started\"\n";
    chmod(messages.c_str(), 0700);
    use_prologs_from(std::string(PELLIX_SOURCE_DIR) + "/shell/tests/data/missing", programs);
    std::optional<Ended> ended = run_to_end({}, "yes");
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_EQ(ended->code, 255) << ended->output;
    EXPECT_TRUE(Posted("INFO: Launch " + messages));
    struct stat info;
    EXPECT_TRUE(Wait_Until([&] { return stat((messages + ".started").c_str(), &info) == 0; }));
}

TEST_F(ScrivlaProgram, HandedOverLinesReachTheScriptAsTheyCame) {
    use_prologs_from(std::string(PELLIX_SOURCE_DIR) + "/shell/tests/data/recording");
    std::string why;
    std::optional<Process> p = start_registered("Scrivla-0", {"first.tex"}, &why);
    ASSERT_TRUE(p) << why;
    const LKDWindow window = FindFrame("Scrivla-0");
    EXPECT_TRUE(Wait_Until([] { return Posted("EVENT CommandLine first.tex Preview"); }));
    ASSERT_TRUE(execute(window, ""));
    ASSERT_TRUE(execute(window, "-d \"/tmp/a b\" x.tex"));
    EXPECT_TRUE(Wait_Until([] { return Posted("EVENT CommandLine -d \"/tmp/a b\" x.tex Preview"); }));
    EXPECT_TRUE(Posted("EVENT CommandLine  Preview")) << "an empty line is an event too";
}

// A line handed to a minimised Scrivla (a citation, an editor's request)
// brings its window back to the user.
TEST_F(ScrivlaProgram, AHandedOverLineRestoresTheMinimisedWindow) {
    std::string why;
    std::optional<Desktop> desktop = Desktop::Start(test_root(), &why);
    if (!desktop) GTEST_SKIP() << why;
    const std::string source = test_root() + "/notes.txt";
    std::ofstream(source) << "notes\n";
    std::optional<Process> p = start_registered("Scrivla-0", {source}, &why);
    ASSERT_TRUE(p) << why;
    std::string window;
    ASSERT_TRUE(Wait_Until([&] {
        window = Desktop::Window_Of(p->pid(), "Pellix Scrivla");
        return !window.empty() && Desktop::State_Of(window) == "Normal";
    })) << "the window manager did not take the window";
    ASSERT_TRUE(Wait_Until([&] { return Posted("INFO: Opened " + source); }));
    ASSERT_TRUE(Desktop::Minimise(window));
    ASSERT_TRUE(Wait_Until([&] { return Desktop::State_Of(window) == "Iconic"; }));
    ASSERT_TRUE(execute(FindFrame("Scrivla-0"), "handed.txt"));
    EXPECT_TRUE(Wait_Until([&] { return Desktop::State_Of(window) == "Normal"; })) << "still minimised";
    EXPECT_TRUE(Posted("INFO: Restoring window visibility ...")) << Recent_Messages();
}

TEST_F(ScrivlaProgram, ClosesInOrderWhenTheScriptEndsIt) {
    use_prologs_from(std::string(PELLIX_SOURCE_DIR) + "/shell/tests/data/recording");
    std::string why;
    std::optional<Process> p = start_registered("Scrivla-0", {}, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(execute(FindFrame("Scrivla-0"), "quit"));
    std::optional<int> code = p->wait_for(120s);
    ASSERT_TRUE(code) << "still running after the script asked to end";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(FindFrame("Scrivla-0"), 0u);
    std::ostringstream conf;
    conf << std::ifstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/Scrivla.conf").rdbuf();
    EXPECT_NE(conf.str().find("WinConf-933="), std::string::npos) << "the pane layout was kept:\n" << conf.str();
}

// A tool run on the test's display; its output, or nullopt when it failed.
std::optional<std::string> run_tool(const std::vector<std::string>& argv) {
    ProcessOptions options;
    options.capture_output = true;
    std::optional<Process> p = Process::start(argv, options);
    if (!p) return std::nullopt;
    std::optional<int> code = p->wait_for(120s);
    std::string output = p->read_all_output();
    if (!code || *code != 0) return std::nullopt;
    return output;
}

// Pixels of the screen near pure red, the colour the text view gives
// commands it does not know.
int red_pixels_on_screen() {
    std::optional<std::string> out = run_tool(
        {"/usr/bin/python3", "-c",
         "from PIL import ImageGrab\n"
         "print(sum(1 for p in ImageGrab.grab().getdata() if p[0] > 200 and p[1] < 60 and p[2] < 60))"});
    return out ? std::atoi(out->c_str()) : -1;
}

TEST_F(ScrivlaProgram, ShowsItsSourceTakesTypedCharactersAndSavesThemOnControlS) {
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool types the keys: not installed";
    const std::string source = test_root() + "/typed.tex";
    const std::string text = "\\documentclass{article}\n\\begin{document}\nText\n\\end{document}\n";
    std::ofstream(source) << text;
    std::string why;
    std::optional<Process> p = start_registered("Scrivla-0", {source}, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(Wait_Until([&] { return Posted("INFO: Opened " + source); }));
    EXPECT_TRUE(Wait_Until([] { return red_pixels_on_screen() > 50; })) << "the commands painted in red";

    // The keys go to the window that has the X focus; the prolog gave the
    // opened source's page the toolkit's focus within it.
    std::optional<std::string> windows = run_tool({"xdotool", "search", "--pid", std::to_string(p->pid())});
    ASSERT_TRUE(windows) << "no window of the program";
    std::istringstream ids(*windows);
    std::string id;
    bool focused = false;
    while (!focused && ids >> id) focused = run_tool({"xdotool", "windowfocus", "--sync", id}).has_value();
    ASSERT_TRUE(focused);
    ASSERT_TRUE(run_tool({"xdotool", "type", "--delay", "50", "Hi"}));
    ASSERT_TRUE(run_tool({"xdotool", "key", "ctrl+s"}));

    auto saved = [&] {
        std::ostringstream now;
        now << std::ifstream(source).rdbuf();
        return now.str();
    };
    EXPECT_TRUE(Wait_Until([&] { return saved() == "Hi" + text; })) << "on disk:\n" << saved();
}

}  // namespace
