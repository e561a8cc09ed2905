// The program sevok as its users start it: a second start under the same
// instance id hands its command line to the first and ends with 0, console
// mode ("-!!") exports a PDF without a window, and a prolog error shows the
// failure box and ends the program.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/program_kit/desktop.h"
#include "tests/program_kit/full_disk.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

using namespace std::chrono_literals;
using pellix::platform::Process;
using pellix::platform::ProcessOptions;
using namespace pellix::testing;

const std::string kProgram = std::string(PELLIX_BINARY_DIR) + "/apps/sevok/sevok";
const bool kOwnWorlds = GiveEachCaseItsOwnWorld(LKDDetach);

std::string home() { return std::getenv("HOME"); }

struct Ran {
    int code = -1;
    std::string output;
};

// No display named: the environment of a build machine or a remote shell.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY="};

Ran run(const std::vector<std::string>& argv, const std::string& folder, std::chrono::seconds limit = 120s,
        const std::vector<std::string>& env = {}) {
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    options.extra_env.insert(options.extra_env.end(), env.begin(), env.end());
    const auto r = pellix::platform::run_command(argv, limit, options);
    return Ran{r.exit_code, r.output};
}

// The installed prolog, or the folder's "sevok/StartUp.ctr" before it.
void use_prologs(const std::string& folder) {
    Write_User_Texmf_Ini("VM=" + (folder.empty() ? "" : folder + "//;") + PELLIX_TEXMF_DIR + "//;" + PELLIX_TEXMF_DIR + "/VM//\n");
}

// A plain TeX document of one page in the home folder; its DVI path.
std::string typeset(const std::string& name, const std::string& words) {
    const std::string folder = home();
    std::ofstream(folder + "/" + name + ".tex") << words << "\n\\bye\n";
    const Ran tex = run({"tex", "-interaction=nonstopmode", name + ".tex"}, folder);
    EXPECT_EQ(tex.code, 0) << tex.output;
    return folder + "/" + name + ".dvi";
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        use_prologs("");
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (std::string(MAKLET_DIR) + ":" + path).c_str(), 1);
        // The store lives while programs use it: the test uses it too, so
        // what a program that has ended posted is still there to read.
        ASSERT_NE(LKDMsgInfo(), nullptr);
    }
};

TEST_F(Program, ASecondStartWithTheSameIdHandsItsLineOverAndEnds) {
    const std::string first_file = typeset("first", "First document.");
    const std::string second_file = typeset("second", "Second document.");
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = "/";
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::string why;
    std::optional<Process> first = Start_Program_Until(
        {kProgram, "-!3", first_file}, options,
        [](pid_t pid) { return Registered_By("SEVOK-3", pid) && Posted("INFO: Opened "); }, &why);
    ASSERT_TRUE(first) << Recent_Messages() << why;
    EXPECT_TRUE(Posted("INFO: SEVOK AppID: Pellix.SEVOK.ID.3"));

    // The first runs in another folder: the second's file name is its own.
    const Ran second = run({kProgram, "-!3", "second.dvi"}, home());
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_TRUE(Wait_Until([&] { return Posted("Received Cmd: -!3 " + second_file); })) << Recent_Messages();
    EXPECT_TRUE(Wait_Until([&] { return Posted("INFO: Opened " + second_file); })) << Recent_Messages();
    EXPECT_TRUE(first->running());
    EXPECT_EQ(FindFrame("SEVOK-3") >> 10, static_cast<LKDWindow>(first->pid())) << "still the first's window";
}

// A forward search an editor sends while the viewer is minimised: the
// viewer comes back, so the user sees the place.
TEST_F(Program, ASecondStartRestoresTheMinimisedWindow) {
    std::string why;
    std::optional<Desktop> desktop = Desktop::Start(home(), &why);
    if (!desktop) GTEST_SKIP() << why;
    const std::string dvi = typeset("shown", "Shown document.");
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::optional<Process> first = Start_Program_Until(
        {kProgram, "-!6", dvi}, options,
        [](pid_t pid) { return Registered_By("SEVOK-6", pid) && Posted("INFO: Opened "); }, &why);
    ASSERT_TRUE(first) << Recent_Messages() << why;
    std::string window;
    ASSERT_TRUE(Wait_Until([&] {
        window = Desktop::Window_Of(first->pid(), "Pellix DVI Viewer");
        return !window.empty() && Desktop::State_Of(window) == "Normal";
    })) << "the window manager did not take the window";
    ASSERT_TRUE(Desktop::Minimise(window));
    ASSERT_TRUE(Wait_Until([&] { return Desktop::State_Of(window) == "Iconic"; }));

    const Ran second = run({kProgram, "-!6", "shown.tex:1"}, home());
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_TRUE(Wait_Until([&] { return Desktop::State_Of(window) == "Normal"; })) << "still minimised";
    EXPECT_TRUE(Posted("INFO: Restoring window visibility ...")) << Recent_Messages();
}

// Console mode runs a stranger's DVI file in a job behind the tools' wall:
// what its page starts (font making, here a stand-in mktexpk) reaches only
// the folders of the files named, the folder made for the export and the
// tools' own. The stand-in tries to write into the test's home, beside the
// export (a file named like a sibling of it) and into the temporary folder
// outside the job's own, and says what it met in the cache folder (one of
// the tools'); the export is put in place all the same.
TEST_F(Program, ConsoleModeRunsTheDocumentBehindTheWall) {
    const std::string maker = home() + "/maker", exported = home() + "/exported";
    for (const std::string& folder : {maker, exported}) std::filesystem::create_directories(folder);
    const std::string temporary = home() + "/tmp";
    std::filesystem::create_directories(temporary);
    const char* cache = std::getenv("XDG_CACHE_HOME");
    ASSERT_TRUE(cache && *cache);
    const std::string record = std::string(cache) + "/font-maker-said";
    const std::vector<std::string> probes = {home() + "/wall-probe", exported + "/walled-notes.pdf",
                                             temporary + "/wall-probe"};
    std::ofstream script(maker + "/mktexpk");
    script << "#!/bin/sh\n{\n";
    for (const std::string& probe : probes)
        script << "if ( echo owned > " << probe << " ) 2>/dev/null; then echo open; else echo walled; fi\n";
    script << "} > " << record << "\nexit 1\n";
    script.close();
    std::filesystem::permissions(maker + "/mktexpk", std::filesystem::perms::owner_all);
    int round = 0;
    for (const auto& env : {std::vector<std::string>{}, kNoDisplay}) {
        SCOPED_TRACE(env.empty() ? "with a display" : "without a display");
        // A font of its own each round: a font found missing is not made again.
        const std::string font = std::string("cmzz") + static_cast<char>('a' + round++);
        const std::string dvi = typeset("walled-" + font, "Text.\\special{ps: (<pk>" + font + ".600pk) 256 string exch LKDFind pop}");
        std::filesystem::remove(record);
        std::vector<std::string> walled_env = env;
        walled_env.push_back("PATH=" + maker + ":" + std::getenv("PATH"));
        walled_env.push_back("TMPDIR=" + temporary);
        const Ran console = run({kProgram, "-!!", dvi, "-export:" + exported + "/walled.pdf"}, home(), 120s, walled_env);
        EXPECT_EQ(console.code, 0) << console.output << Recent_Messages();
        EXPECT_TRUE(std::filesystem::exists(exported + "/walled.pdf"));
        std::ifstream said(record);
        for (const std::string& probe : probes) {
            std::string verdict;
            std::getline(said, verdict);
            EXPECT_EQ(verdict, "walled") << probe << " (empty: the font maker did not run)";
            EXPECT_FALSE(std::filesystem::exists(probe)) << probe;
            std::filesystem::remove(probe);
        }
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the job's temporary folder stayed";
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(exported)) beside.push_back(entry.path().filename());
        EXPECT_EQ(beside, std::vector<std::string>{"walled.pdf"}) << "a staging folder stayed beside the export";
    }
}

// With a display and without one (the toolkit's windows cannot start):
// the same PDF, its words in their places, and a failed export fails the
// run, telling why on the standard error stream.
TEST_F(Program, ConsoleModeExportsAPdfWithoutShowingAWindow) {
    const std::string dvi = typeset("tale", "Once upon a time there was a viewer.");
    for (const auto& env : {std::vector<std::string>{}, kNoDisplay}) {
        SCOPED_TRACE(env.empty() ? "with a display" : "without a display");
        const std::string pdf = home() + "/tale.pdf";
        std::filesystem::remove(pdf);
        const Ran console = run({kProgram, "-!!", dvi, "-export:" + pdf}, home(), 120s, env);
        ASSERT_EQ(console.code, 0) << console.output << Recent_Messages();
        EXPECT_TRUE(Posted("INFO: SEVOK is running in Console mode..."));
        EXPECT_FALSE(Posted("MyFrame::OnShow: ...Shown")) << "a window was shown";
        const Ran check = run({"qpdf", "--check", pdf}, home());
        EXPECT_EQ(check.code, 0) << check.output;
        const Ran text = run({"pdftotext", pdf, "-"}, home());
        EXPECT_NE(text.output.find("Once upon a time there was a viewer."), std::string::npos)
            << "[" << text.output << "]";

        // A failed run says why where it was started, and nothing else:
        // the prolog's own failure is no PostScript error ("/undefined").
        const std::string unwritable = home() + "/no/such/folder/tale.pdf";
        const std::string missing_dvi = home() + "/missing.dvi";
        const std::string long_missing_dvi = home() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e') + ".dvi";
        const struct {
            std::vector<std::string> args;
            std::string message;
        } failures[] = {
            {{dvi, "-export:" + unwritable},
             "sevok: ERROR: Can't write the export: " + unwritable + ": No such file or directory"},
            {{missing_dvi, "-export:" + pdf}, "sevok: ERROR: Can't open " + missing_dvi + " as a DVI file\n"},
            // Longer than a printed line: the message still comes whole.
            {{long_missing_dvi, "-export:" + pdf},
             "sevok: ERROR: Can't open " + long_missing_dvi + " as a DVI file\n"},
        };
        for (const auto& failure : failures) {
            std::vector<std::string> argv{kProgram, "-!!"};
            argv.insert(argv.end(), failure.args.begin(), failure.args.end());
            const Ran failed = run(argv, home(), 120s, env);
            EXPECT_EQ(failed.code, 1) << failed.output;
            EXPECT_NE(failed.output.find(failure.message), std::string::npos) << failed.output;
            EXPECT_EQ(failed.output.find("undefined"), std::string::npos) << failed.output;
            EXPECT_FALSE(Posted("Error: /")) << Recent_Messages();
        }
    }
}

// A console export onto a disk that fills up on its way fails the run
// with the cause, and the older export stays as it was.
TEST_F(Program, AConsoleExportOntoAFullDiskKeepsTheOlderFileAndSaysWhy) {
    std::string words;
    for (int i = 0; i < 400; ++i) words += "Once upon a time there was a viewer that wrote its pages. ";
    const std::string dvi = typeset("long", words);
    const std::string folder = home() + "/full";
    for (const char* name : {"long.pdf", "long.ps"}) {
        SCOPED_TRACE(name);
        const std::map<std::string, std::string> older{{name, "older export\n"}};
        const std::string out = folder + "/" + name;
        ProcessOptions options;
        options.working_dir = home();
        options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
        std::string why;
        const auto run = Run_On_A_Full_Disk(folder, older, 8192, {kProgram, "-!!", dvi, "-export:" + out}, options, &why);
        if (!run) GTEST_SKIP() << why;
        EXPECT_EQ(run->exit_code, 1) << run->output;
        EXPECT_NE(run->output.find("disk full (No space left on device)"), std::string::npos) << run->output;
        EXPECT_EQ(run->after, older);
    }
}

// A console export lays the pages out at the document's size: a latex
// letter-size document of three pages (geometry's papersize special)
// keeps its title inside the page in every format, and the PostScript
// counts its three pages.
TEST_F(Program, ConsoleExportsKeepTheDocumentsPageSize) {
    const std::string folder = home();
    std::ofstream(folder + "/letter.tex") << "\\documentclass{article}\\usepackage[letterpaper]{geometry}\n"
                                             "\\title{A Letter Title}\\author{Someone}\n"
                                             "\\begin{document}\\maketitle\nOne.\\newpage Two.\\newpage Three.\n"
                                             "\\end{document}\n";
    const Ran latex = run({"latex", "-interaction=nonstopmode", "letter.tex"}, folder);
    ASSERT_EQ(latex.code, 0) << latex.output;
    const std::string dvi = folder + "/letter.dvi";
    for (const char* name : {"letter.ps", "letter.svg", "letter.pdf"}) {
        const Ran console = run({kProgram, "-!!", dvi, "-export:" + folder + "/" + name}, folder);
        ASSERT_EQ(console.code, 0) << name << console.output << Recent_Messages();
    }
    std::stringstream ps;
    ps << std::ifstream(folder + "/letter.ps").rdbuf();
    EXPECT_NE(ps.str().find("[612 792] 0 BeginPage"), std::string::npos);
    EXPECT_NE(ps.str().find("%%Pages: 3"), std::string::npos);
    // The title stands above 595 pt: a square page would have cut it off.
    const Ran box = run({"gs", "-q", "-dNOSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", "-dLastPage=1", "letter.ps"},
                        folder);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(box.output.c_str(), "%%%%BoundingBox: %f %f %f %f", &x0, &y0, &x1, &y1), 4) << box.output;
    EXPECT_GT(y1, 620) << box.output;
    EXPECT_LE(y1, 792) << box.output;
    for (const char* page : {"letter.svg", "letter_p1.svg", "letter_p2.svg"}) {
        std::stringstream svg;
        svg << std::ifstream(folder + "/" + page).rdbuf();
        EXPECT_NE(svg.str().find("viewBox=\"0 0 612 792\""), std::string::npos) << page;
    }
    const Ran info = run({"pdfinfo", folder + "/letter.pdf"}, folder);
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("612 x 792 pts"), std::string::npos) << info.output;
    const Ran text = run({"pdftotext", "-l", "1", folder + "/letter.pdf", "-"}, folder);
    EXPECT_NE(text.output.find("A Letter Title"), std::string::npos) << text.output;
}

// A document's PostScript tries the viewer's own operators during a
// console export: a download of a private file (file://) into the home
// folder, an unzip into the folder of programs started at login, the
// program's settings. Each is refused and reported; the export is written
// and carries nothing private.
TEST_F(Program, ConsoleExportRefusesTheDocumentTheViewersOwnOperators) {
    const std::string outside = std::filesystem::canonical(home()).parent_path().string() + "/private";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/key.txt") << "sekrit-key-4711\n";
    const std::string copied = home() + "/copied-key.txt";
    const std::string autostart = home() + "/.config/autostart";
    const struct {
        const char* op;
        std::string text;
    } attempts[] = {
        {"wxget", "(file://" + outside + "/key.txt) (" + copied + ") 0 wxget"},
        {"wxunzip", "(" + outside + "/key.zip) (" + autostart + ") 0 wxunzip"},
        {"setoptparam", "/UndefinedKey 1 setoptparam"},
    };
    std::string words;
    for (const auto& attempt : attempts) words += "\\special{ps: " + attempt.text + "}";
    const std::string dvi = typeset("hostile", words + "Nothing to hide.");
    const std::string svg = home() + "/hostile.svg";
    const Ran console = run({kProgram, "-!!", dvi, "-export:" + svg}, home());
    EXPECT_EQ(console.code, 0) << console.output << Recent_Messages();
    for (const auto& attempt : attempts)
        EXPECT_TRUE(Posted(std::string("Error: /invalidaccess in --") + attempt.op + "--")) << Recent_Messages();
    EXPECT_FALSE(std::filesystem::exists(copied));
    EXPECT_FALSE(std::filesystem::exists(autostart));
    std::stringstream exported;
    exported << std::ifstream(svg).rdbuf();
    EXPECT_NE(exported.str().find("<svg"), std::string::npos) << "no export";
    EXPECT_EQ(exported.str().find("sekrit"), std::string::npos);
}

TEST_F(Program, APrologErrorShowsTheFailureBoxAndEnds) {
    use_prologs(std::string(PELLIX_SOURCE_DIR) + "/apps/sevok/tests/data/broken");
    const Ran failed = run({kProgram}, home());
    EXPECT_NE(failed.code, 0) << failed.output;
    EXPECT_TRUE(Posted("INFO: Question: Pellix DVI Viewer Initialization Error")) << Recent_Messages();
    EXPECT_TRUE(Posted("ERROR: Problems with execution of prolog: ")) << Recent_Messages();
}

}  // namespace
