// Marlet as a user meets it: it starts on a display with its prolog and
// registers its instance, a second start hands its command line (with the
// folder it was started in) to the first and ends, events reach the
// prolog, the timer keeps recovery copies of modified buffers that the
// next start offers after a crash, a failed start asks and ends, and the
// script closes the program in order.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/utils.h>

#include "apps/marlet/marlet_app.h"
#include "lokadis/lokadis.h"
#include "platform/dde_path.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "tests/gtest_main/case_world.h"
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

const std::string kProgram = std::string(PELLIX_BINARY_DIR) + "/apps/marlet/marlet";

// Run whole, each case starts from a clean world: no instance, lock, store,
// command server or kept geometry of the cases before. The programs a case
// started are killed when their Process goes at its end.
const bool kOwnWorlds = GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

// The user's INI puts a folder of test prologs before the installation's.
void use_prologs_from(const std::string& folder) {
    Write_User_Texmf_Ini("VM=" + folder + "//;" + PELLIX_TEXMF_DIR + "/VM//\n");
}

const std::string kData = std::string(PELLIX_SOURCE_DIR) + "/apps/marlet/tests/data/";

// answer: how the questions of the program are answered ("yes" or "no").
ProcessOptions program_options(const std::string& folder, const char* answer = "no") {
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    options.extra_env = {std::string("PELLIX_SCRIVLA_ANSWER=") + answer};
    return options;
}

std::vector<std::string> marlet_with(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::optional<Ended> run_to_end(const std::vector<std::string>& args, const std::string& folder) {
    return Run_Program_To_End(marlet_with(args), program_options(folder));
}

// Starts the first instance and waits until its window is registered and
// its command server is up (start-up has run the command line then). The
// window's own server names its handle, which carries the process id: an
// instance of the case that was killed before left its messages behind.
std::optional<Process> start_first(const std::vector<std::string>& args, std::string* why,
                                   const char* answer = "no") {
    return Start_Program_Until(
        marlet_with(args), program_options(test_root(), answer),
        [](pid_t pid) {
            return Registered_By("Ombrel", pid) &&
                   Posted("INFO: DDE server started Pellix.Window." + std::to_string(FindFrame("Ombrel"))) &&
                   Posted("EVENT CommandLine ");
        },
        why);
}

bool execute(const char* text) { return Execute_Command("Pellix.DDE.Marlet", text); }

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
    EXPECT_TRUE(Posted("INFO: Marlet Started: GO..."));
    EXPECT_TRUE(Posted("EVENT CommandLine \"-d" + test_root() + "\" first.tex"));
    EXPECT_TRUE(Wait_Until([] { return Posted("INFO: DDE server started Pellix.DDE.Marlet"); }));

    const std::string elsewhere = test_root() + "/other place";
    mkdir(elsewhere.c_str(), 0700);
    std::optional<Ended> second = run_to_end({"my file.tex", "b.tex"}, elsewhere);
    ASSERT_TRUE(second) << "the second start kept running";
    EXPECT_EQ(second->code, 0) << "a hand-off that went through is a success\n" << second->output;
    // The script's print breaks long lines: the whole line shows where
    // the server hands it on, its start where the prolog got it.
    EXPECT_TRUE(Wait_Until([&] { return Posted("Received Cmd: \"-d" + elsewhere + "\" \"my file.tex\" b.tex"); }))
        << "the first instance got the line:\n" << Recent_Messages() << second->output;
    EXPECT_TRUE(Wait_Until([&] { return Posted("EVENT CommandLine \"-d" + elsewhere + "\""); }));
    EXPECT_TRUE(first->running());
    EXPECT_EQ(FindFrame("Ombrel") >> 10, static_cast<LKDWindow>(first->pid())) << "still the first's window";
}

// Starts that come together while the instance is busy wait in line at
// its command socket rather than being turned away (the instance is held
// stopped, so that it takes none of them meanwhile); once it goes on, it
// still takes command lines.
TEST_F(MarletProgram, ABurstOfStartsWaitsInLineWhileTheInstanceIsBusy) {
    std::string why;
    std::optional<Process> first = start_first({"first.tex"}, &why);
    ASSERT_TRUE(first) << why;
    ASSERT_TRUE(Wait_Until([] { return Posted("INFO: DDE server started Pellix.DDE.Marlet"); }));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = DDE_ServicePath("Pellix.DDE.Marlet");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());

    ASSERT_EQ(kill(first->pid(), SIGSTOP), 0);
    std::vector<int> waiting;
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            waiting.push_back(client);
        else
            ++refused, close(client);
    }
    kill(first->pid(), SIGCONT);
    EXPECT_EQ(refused, 0) << "starts turned away while the instance was busy";
    for (int client : waiting) close(client);

    ASSERT_TRUE(execute("after-the-burst.tex"));
    EXPECT_TRUE(Wait_Until([] { return Posted("Received Cmd: after-the-burst.tex"); })) << Recent_Messages();
}

// A start that comes while the instance is ending (its window closed, its
// process still at work) goes on as the next instance at once and takes
// its own command line.
TEST_F(MarletProgram, AStartWhileTheInstanceEndsBecomesTheNextInstance) {
    std::string why;
    std::optional<Process> ending = start_first({}, &why);
    ASSERT_TRUE(ending) << why;
    const std::string may_end = test_root() + "/may end";
    ASSERT_TRUE(execute(("quit-when " + may_end).c_str()));
    ASSERT_TRUE(Wait_Until([] { return Posted("INFO: after wxTheApp->getTopWindow()->Close(); ..."); }))
        << Recent_Messages();

    std::optional<Process> next = start_first({"after.tex"}, &why);
    EXPECT_TRUE(next) << why;
    EXPECT_TRUE(Posted("EVENT CommandLine \"-d" + test_root() + "\" after.tex")) << Recent_Messages();
    EXPECT_TRUE(ending->running()) << "the first was still ending";
    std::ofstream(may_end) << "";
    EXPECT_EQ(ending->wait_for(120s), std::optional<int>(0));
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->running());
    EXPECT_EQ(FindFrame("Ombrel") >> 10, static_cast<LKDWindow>(next->pid())) << "the new instance's window";
    // The first's end took nothing of the new instance's: a start now
    // hands its line to it.
    std::optional<Ended> third = run_to_end({"third.tex"}, test_root());
    ASSERT_TRUE(third) << "the third start kept running";
    EXPECT_EQ(third->code, 0) << third->output;
    EXPECT_TRUE(Wait_Until([] { return Posted("EVENT CommandLine \"-d" + test_root() + "\" third.tex"); }))
        << Recent_Messages();
}

// A file opened from a file manager while Marlet is minimised: the editor
// comes back with it.
TEST_F(MarletProgram, ASecondStartRestoresTheMinimisedWindow) {
    std::string why;
    std::optional<Desktop> desktop = Desktop::Start(test_root(), &why);
    if (!desktop) GTEST_SKIP() << why;
    std::optional<Process> first = start_first({"first.tex"}, &why);
    ASSERT_TRUE(first) << why;
    std::string window;
    ASSERT_TRUE(Wait_Until([&] {
        window = Desktop::Window_Of(first->pid(), "Pellix Text Editor");
        return !window.empty() && Desktop::State_Of(window) == "Normal";
    })) << "the window manager did not take the window";
    ASSERT_TRUE(Wait_Until([] { return Posted("INFO: DDE server started Pellix.DDE.Marlet"); }));
    ASSERT_TRUE(Desktop::Minimise(window));
    ASSERT_TRUE(Wait_Until([&] { return Desktop::State_Of(window) == "Iconic"; }));

    std::optional<Ended> second = run_to_end({"second.tex"}, test_root());
    ASSERT_TRUE(second) << "the second start kept running";
    EXPECT_EQ(second->code, 0) << second->output;
    EXPECT_TRUE(Wait_Until([&] { return Desktop::State_Of(window) == "Normal"; })) << "still minimised";
    EXPECT_TRUE(Posted("INFO: Restoring window visibility ...")) << Recent_Messages();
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
        return Wait_Until([&] { return Count_Posted("WHICH " + name) == times; });
    };
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which("none", 1)) << Recent_Messages();
    ASSERT_TRUE(execute(("open " + a).c_str()));
    ASSERT_TRUE(execute(("open " + b).c_str()));
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which(b, 1)) << "the newest page is selected\n" << Recent_Messages();
    ASSERT_TRUE(execute("kill"));
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which(a, 1)) << "the remaining page took over\n" << Recent_Messages();
    ASSERT_TRUE(execute("kill"));
    ASSERT_TRUE(execute("which"));
    EXPECT_TRUE(which("none", 2)) << Recent_Messages();
    EXPECT_TRUE(p->running());
}

std::string file_text(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The timer writes what was typed to the recovery copy, not to the file;
// after a crash the next start offers the copy and loads it. The copy is
// Marlet's own: Scrivla's copy of the same file is left as it was.
TEST_F(MarletProgram, TheTimerKeepsARecoveryCopyThatSurvivesACrash) {
    const std::string source = test_root() + "/paper.tex";
    const std::string copy = source + "-Marlet-AutoSave";
    const std::string scrivla_copy = source + "-AutoSave";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::ofstream(scrivla_copy) << "typed in Scrivla\n";
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(execute(("edit " + source).c_str()));
    ASSERT_TRUE(Wait_Until([] { return Posted("INFO: changed"); }));
    EXPECT_TRUE(Wait_Until([&] { return file_text(copy) == "saved by the timer\n\\documentclass{article}\n"; }))
        << "the recovery copy holds the typed text";
    EXPECT_EQ(file_text(source), "\\documentclass{article}\n") << "the timer leaves the file alone";

    p->kill();
    p->wait();
    std::optional<Process> again = start_first({}, &why, "yes");
    ASSERT_TRUE(again) << why;
    ASSERT_TRUE(execute(("edit " + source).c_str()));
    EXPECT_TRUE(Wait_Until([] { return Posted("INFO: Question: AutoRecovery Save"); }))
        << "the recovery copy is offered:\n" << Recent_Messages();
    EXPECT_TRUE(Wait_Until([&] { return Posted("Load file: " + copy); })) << Recent_Messages();
    EXPECT_EQ(file_text(scrivla_copy), "typed in Scrivla\n");
}

// Another program cuts the shared store's file short under the running
// editor: it keeps working, on the store that the programs build again
// at its name, and what is typed still reaches its recovery copy.
TEST_F(MarletProgram, KeepsWorkingWhenTheStoreFileIsCut) {
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    const std::string store_file = pellix::platform::runtime_path("Pellix TeX 9 Cache Memory", ".map");
    ASSERT_EQ(truncate(store_file.c_str(), 0), 0);

    LKDMessage("Sevok: ", "ERROR: posted after the cut", LKD_KIND_ERROR);
    ASSERT_TRUE(execute(("edit " + source).c_str())) << "the editor is gone";
    EXPECT_TRUE(Wait_Until([&] { return file_text(source + "-Marlet-AutoSave") == "saved by the timer\n\\documentclass{article}\n"; }))
        << "the recovery copy holds the typed text";
    EXPECT_TRUE(Wait_Until([] { return Posted("EVENT $MessagesState 2"); }))
        << "the editor reads the store the others use:\n" << Recent_Messages();
    EXPECT_TRUE(p->running());
}

TEST_F(MarletProgram, TellsTheScriptWhenErrorsArrive) {
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    LKDMessage("Sevok: ", "ERROR: page lost", LKD_KIND_ERROR);
    EXPECT_TRUE(Wait_Until([] { return Posted("EVENT $MessagesState 2"); }));
}

TEST_F(MarletProgram, ClosesInOrderWhenTheScriptEndsIt) {
    std::string why;
    std::optional<Process> p = start_first({}, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(execute("quit"));
    std::optional<int> code = p->wait_for(120s);
    ASSERT_TRUE(code) << "still running after the script asked to end";
    EXPECT_EQ(*code, 0);
    std::ostringstream conf;
    conf << std::ifstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/Marlet.conf").rdbuf();
    EXPECT_NE(conf.str().find("WinConf-933="), std::string::npos) << "the pane layout was kept:\n" << conf.str();

    std::optional<Process> again = start_first({}, &why);
    EXPECT_TRUE(again) << "the instance name is free again: " << why;
}

// Starts Marlet with the installed prolog on `source` and waits until this
// start registered its window and the source was opened for the
// `opened`-th time in the case. answer: as for program_options.
std::optional<Process> start_on(const std::string& source, int opened, std::string* why,
                                const char* answer = "no") {
    return Start_Program_Until(
        {kProgram, source}, program_options(test_root(), answer),
        [&](pid_t pid) { return Registered_By("Ombrel", pid) && Count_Posted("INFO: Opened " + source) == opened; },
        why);
}

// The editor window of a process on the display, once it is there; "" when
// it never comes.
std::string editor_window(pid_t pid) {
    std::string window;
    Wait_Until([&] { return !(window = Desktop::Window_Of(pid, "Pellix Text Editor")).empty(); });
    return window;
}

TEST(MarletInstalledProlog, OpensFilesNamedRelativeToTheStartFolder) {
    wxInitializer toolkit;
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::string why;
    std::optional<Process> p = Start_Program_Until({kProgram, "paper.tex"}, program_options(test_root()),
                                                   [] { return Posted("INFO: Opened "); }, &why);
    ASSERT_TRUE(p) << why;
    EXPECT_TRUE(Posted("INFO: Opened " + source)) << Recent_Messages();
    EXPECT_TRUE(Posted("INFO: AutoSave: Disabled, delay 20 sec, idle delay 1 sec"))
        << "reported before the prolog set its own values";
    EXPECT_FALSE(Posted("ERROR: not found splash image")) << "the installation has the splash bitmap";
}

// A real full disk and the real box: the user types into a source on a
// file system with no room left and presses Ctrl+S, then closes the page
// with Ctrl+W; each time an error box says why, Return closes it, and the
// editor goes on. The file system is a small tmpfs mounted for the
// program alone, in a namespace of its own.
TEST(MarletInstalledProlog, ASaveOnAFullDiskShowsTheErrorBox) {
    wxInitializer toolkit;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool presses the keys: not installed";
    const std::optional<Ended> probe = Run_Program_To_End({"unshare", "-Urm", "true"}, ProcessOptions{});
    if (!probe || probe->code != 0) GTEST_SKIP() << "no mount namespace for a small file system";
    const std::string folder = test_root() + "/full";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string source = folder + "/paper.tex";
    const char* fill_then_start =
        "mount -t tmpfs -o size=64k pellix-full \"$0\" || exit 71\n"
        "printf 'On a full disk.\\n' > \"$0/paper.tex\"\n"
        "cat /dev/zero > \"$0/filler\" 2>/dev/null\n"
        "cd \"$0\" && exec \"$@\"\n";
    ProcessOptions options;
    options.capture_output = true;
    std::string why;
    std::optional<Process> p = Start_Program_Until(
        {"unshare", "-Urm", "sh", "-c", fill_then_start, folder, kProgram, source}, options,
        [&](pid_t pid) { return Registered_By("Ombrel", pid) && Posted("INFO: Opened " + source); }, &why);
    ASSERT_TRUE(p) << why;
    const std::string editor = editor_window(p->pid());
    ASSERT_FALSE(editor.empty());

    const std::string caption = "I can't save the file";
    for (const char* keys : {"ctrl+s", "ctrl+w"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(Desktop::Press(editor, {"text:Hi", keys}));
        std::string box;
        ASSERT_TRUE(Wait_Until([&] { return !(box = Desktop::Window_Of(p->pid(), caption)).empty(); }))
            << "no box came up:\n" << Recent_Messages();
        // A box that is made but not yet shown misses the key: it is
        // pressed until the box goes.
        EXPECT_TRUE(Wait_Until([&] {
            if (Desktop::Window_Of(p->pid(), caption).empty()) return true;
            Desktop::Press(box, {"Return"});
            return false;
        })) << "Return did not close the box";
    }
    // The first save of a run keeps a backup first: on a full disk that
    // copy is what fails.
    EXPECT_TRUE(Posted("ERROR: Can't make backup " + source)) << Recent_Messages();
    EXPECT_TRUE(p->running());
}

// The user declines to save over another program's version of the file
// (the box is closed), and the editor is killed; the next start recovers
// the typed text, and Ctrl+S still asks before it writes over the other
// program's version.
TEST(MarletInstalledProlog, ADeclinedOverwriteOutlivesAutoRecovery) {
    wxInitializer toolkit;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool presses the keys: not installed";
    const std::string source = test_root() + "/paper.tex";
    const std::string other = "The other program's text.\n";
    std::ofstream(source) << "First text.\n";
    // Answered "yes": the recovery copy is taken; the question of a file
    // changed elsewhere has no "yes", so its box counts as closed.
    auto save_with_control_s = [&](Process& p) {
        const int attempts = Count_Posted("INFO: Saving modified file: " + source);
        const int asked = Count_Posted("INFO: Question: File changed by another program");
        EXPECT_TRUE(Desktop::Press(editor_window(p.pid()), {"ctrl+s"}));
        EXPECT_TRUE(Wait_Until([&] { return Count_Posted("INFO: Saving modified file: " + source) > attempts; }))
            << Recent_Messages();
        EXPECT_GT(Count_Posted("INFO: Question: File changed by another program"), asked) << Recent_Messages();
    };

    std::string why;
    std::optional<Process> first = start_on(source, 1, &why, "yes");
    ASSERT_TRUE(first) << why;
    ASSERT_TRUE(Desktop::Press(editor_window(first->pid()), {"text:Mine."}));
    // The timer keeps the typed text in the recovery copy once typing pauses.
    ASSERT_TRUE(Wait_Until([&] { return file_text(source + "-Marlet-AutoSave") == "Mine.First text.\n"; }))
        << Recent_Messages();
    std::ofstream(source) << other;
    save_with_control_s(*first);
    EXPECT_EQ(file_text(source), other);
    first->kill();
    first->wait();

    std::optional<Process> second = start_on(source, 2, &why, "yes");
    ASSERT_TRUE(second) << why;
    EXPECT_TRUE(Posted("INFO: Question: AutoRecovery Save"));
    save_with_control_s(*second);
    EXPECT_EQ(file_text(source), other) << "Ctrl+S wrote over the other program's version unasked";
    EXPECT_TRUE(second->running());
}

// Ctrl+Q, File > Exit, pressed in the editor's window ends the program
// (the page's changes saved first).
TEST(MarletInstalledProlog, ControlQEndsTheEditor) {
    wxInitializer toolkit;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool presses the keys: not installed";
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "First text.\n";
    std::string why;
    std::optional<Process> p = start_on(source, 1, &why);
    ASSERT_TRUE(p) << why;
    ASSERT_TRUE(Desktop::Press(editor_window(p->pid()), {"text:Mine.", "ctrl+q"}));
    EXPECT_EQ(p->wait_for(120s), std::optional<int>(0)) << "still running";
    EXPECT_EQ(file_text(source), "Mine.First text.\n");
}

// The instance is killed, and a start follows before anything took note of
// the death (the killed process is not even reaped yet): it goes on as the
// instance at once and opens its file.
TEST(MarletInstalledProlog, AStartRightAfterAKilledInstanceOpensItsFile) {
    wxInitializer toolkit;
    const std::string source = test_root() + "/paper.tex";
    std::ofstream(source) << "\\documentclass{article}\n";
    std::string why;
    std::optional<Process> killed = start_on(source, 1, &why);
    ASSERT_TRUE(killed) << why;
    ASSERT_EQ(kill(killed->pid(), SIGKILL), 0);

    std::optional<Process> next = start_on(source, 2, &why);
    ASSERT_TRUE(next) << why;
    EXPECT_TRUE(next->running());
    EXPECT_FALSE(Posted("ERROR: Marlet could not hand its command line")) << Recent_Messages();
}

// Twenty starts at once, as a file manager opening twenty files makes
// them: one becomes the instance, the others wait until it serves
// commands and hand their files to it, and every file opens there.
TEST(MarletInstalledProlog, TwentyStartsAtOnceOpenEveryFileInOneInstance) {
    wxInitializer toolkit;
    ProcessOptions options;
    options.working_dir = test_root();
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::vector<std::string> sources;
    std::vector<Process> starts;
    for (int i = 0; i < 20; ++i) {
        sources.push_back(test_root() + "/f" + std::to_string(i) + ".tex");
        std::ofstream(sources.back()) << "file " << i << "\n";
    }
    for (int i = 0; i < 20; ++i) {
        std::string why;
        std::optional<Process> start = Process::start({kProgram, "f" + std::to_string(i) + ".tex"}, options, &why);
        ASSERT_TRUE(start) << why;
        starts.push_back(std::move(*start));
    }
    // Twenty start-ups post more than the ring holds: a file is counted
    // once its message was seen, before newer ones push it out.
    std::set<std::string> seen;
    auto unopened = [&] {
        std::vector<std::string> missing;
        for (const std::string& source : sources) {
            if (!seen.contains(source) && Posted("INFO: Opened " + source)) seen.insert(source);
            if (!seen.contains(source)) missing.push_back(source);
        }
        return missing;
    };
    auto about_hand_overs = [] {
        std::string found;
        const char* texts[LKD_MESSAGE_CAPACITY];
        const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
        for (int i = 0; i < n; ++i) {
            const std::string text = texts[i];
            for (const char* part : {"Cmd:", "Opened", "waits", "Connection", "ERROR", "Execute"})
                if (text.find(part) != std::string::npos) {
                    found += text + "\n";
                    break;
                }
        }
        return found;
    };
    // Every start waits in line, so the files open at the pace of the one
    // instance's prolog: a few seconds each when twenty window programs
    // start together on a busy machine. The limit only has to leave the
    // report of what is missing before the test's own time runs out.
    EXPECT_TRUE(Wait_Until([&] { return unopened().empty(); }, 240s))
        << unopened().size() << " files never opened, the first " << unopened().front() << "\n" << about_hand_overs();
    const LKDWindow instance = FindFrame("Ombrel") >> 10;
    for (Process& start : starts) {
        if (static_cast<LKDWindow>(start.pid()) == instance) {
            EXPECT_TRUE(start.running()) << "the instance keeps running";
            continue;
        }
        const std::optional<int> code = start.wait_for(60s);
        EXPECT_EQ(code, std::optional<int>(0))
            << "a start that handed its file over ends with 0\n"
            << (code ? "" : "its threads wait in:\n" + Thread_Waits(start.pid()) + about_hand_overs());
    }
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
    EXPECT_TRUE(Posted(GetParam().reason));
    EXPECT_TRUE(Posted("INFO: Question: Pellix Marlet Initialization Error"));
}

INSTANTIATE_TEST_SUITE_P(Prologs, MarletFailedStart,
    ::testing::Values(FailedStart{"missing", "ERROR: Can't locate prolog: '<VM>Marlet/StartUp.ctr'"},
                      FailedStart{"failing", "ERROR: Problems with execution of prolog: "}),
    [](const ::testing::TestParamInfo<FailedStart>& info) { return std::string(info.param.prologs); });

}  // namespace
