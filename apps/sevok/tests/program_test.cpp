// The program sevok as its users start it: a second start under the same
// instance id hands its command line to the first and ends with 0, console
// mode ("-!!") exports a PDF without a window, and a prolog error shows the
// failure box and ends the program.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"

namespace {

using namespace std::chrono_literals;
using pellix::platform::Process;
using pellix::platform::ProcessOptions;

const std::string kProgram = PELLIX_BINARY_DIR "/apps/sevok/sevok";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit = 30s) {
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

std::string recent_messages() {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = std::min(LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), 40);
    std::string all;
    for (int i = n - 1; i >= 0; --i) all += std::string(texts[i]) + "\n";
    return all;
}

std::string home() { return std::getenv("HOME"); }

struct Ran {
    int code = -1;
    std::string output;
};

Ran run(const std::vector<std::string>& argv, const std::string& folder, std::chrono::seconds limit = 120s) {
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    const auto r = pellix::platform::run_command(argv, limit, options);
    return Ran{r.exit_code, r.output};
}

// The installed prolog, or the folder's "sevok/StartUp.ctr" before it.
void use_prologs(const std::string& folder) {
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    mkdir((config + "/Pellix").c_str(), 0700);
    std::ofstream ini(config + "/Pellix/texmf.ini");
    ini << "[LKD]\nVM=" << (folder.empty() ? "" : folder + "//;") << PELLIX_TEXMF_DIR "//;" PELLIX_TEXMF_DIR "/VM//\n";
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
    }
};

TEST_F(Program, ASecondStartWithTheSameIdHandsItsLineOverAndEnds) {
    const std::string first_file = typeset("first", "First document.");
    const std::string second_file = typeset("second", "Second document.");
    ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::string why;
    std::optional<Process> first = Process::start({kProgram, "-!3", first_file}, options, &why);
    ASSERT_TRUE(first) << why;
    ASSERT_TRUE(wait_until([] { return FindFrame("SEVOK-3") != 0 && posted("INFO: Opened "); }))
        << recent_messages() << first->read_all_output();
    EXPECT_TRUE(posted("INFO: SEVOK AppID: Pellix.SEVOK.ID.3"));

    const Ran second = run({kProgram, "-!3", second_file}, home(), 60s);
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_TRUE(wait_until([&] { return posted("Received Cmd: -!3 " + second_file); })) << recent_messages();
    EXPECT_TRUE(wait_until([&] { return posted("INFO: Opened " + second_file); })) << recent_messages();
    EXPECT_TRUE(first->running());
    EXPECT_EQ(FindFrame("SEVOK-3") >> 10, static_cast<LKDWindow>(first->pid())) << "still the first's window";
}

TEST_F(Program, ConsoleModeExportsAPdfWithoutShowingAWindow) {
    const std::string dvi = typeset("tale", "Once upon a time there was a viewer.");
    const std::string pdf = home() + "/tale.pdf";
    const Ran console = run({kProgram, "-!!", dvi, "-export:" + pdf}, home());
    ASSERT_EQ(console.code, 0) << console.output << recent_messages();
    EXPECT_TRUE(posted("INFO: SEVOK is running in Console mode..."));
    EXPECT_FALSE(posted("MyFrame::OnShow: ...Shown")) << "a window was shown";
    const Ran check = run({"qpdf", "--check", pdf}, home());
    EXPECT_EQ(check.code, 0) << check.output;
    const Ran text = run({"pdftotext", pdf, "-"}, home());
    EXPECT_NE(text.output.find("Once upon a time there was a viewer."), std::string::npos) << "[" << text.output << "]";

    // An export that cannot be written fails the run.
    const Ran failed = run({kProgram, "-!!", dvi, "-export:" + home() + "/no/such/folder/tale.pdf"}, home());
    EXPECT_EQ(failed.code, 1) << failed.output;
}

TEST_F(Program, APrologErrorShowsTheFailureBoxAndEnds) {
    use_prologs(PELLIX_SOURCE_DIR "/apps/sevok/tests/data/broken");
    const Ran failed = run({kProgram}, home(), 60s);
    EXPECT_NE(failed.code, 0) << failed.output;
    EXPECT_TRUE(posted("INFO: Question: Pellix DVI Viewer Initialization Error")) << recent_messages();
    EXPECT_TRUE(posted("ERROR: Problems with execution of prolog: ")) << recent_messages();
}

}  // namespace
