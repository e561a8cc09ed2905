// The fetchy program as other programs start it: by argument vector, with
// a server on 127.0.0.1, judged by its exit code and the files it leaves.
// Only runs that show no message box are driven here; the boxes themselves
// are the download tests' business.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/ipc.h>

#include "apps/fetchy/parent_window.h"
#include "local_http_server.h"
#include "platform/process.h"
#include "tests/program_kit/full_disk.h"
#include "test_folder.h"
#include "build_paths.h"

namespace fetchy_test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder_ / "bin");
        // The tests talk to 127.0.0.1 only, never through a proxy that the
        // environment may name.
        setenv("no_proxy", "127.0.0.1", 1);
        // A copy of the program in a folder of its own, so the SETUP.INI it
        // looks for is the test's.
        program_ = folder_ / "bin" / "fetchy";
        fs::copy_file(FETCHY_PATH, program_);
    }

    int Run(std::vector<std::string> arguments, const pellix::platform::ProcessOptions& options = {}) {
        arguments.insert(arguments.begin(), program_.string());
        const auto result = pellix::platform::run_command(arguments, std::chrono::minutes(2), options);
        output_ = result.output;
        return result.exit_code;
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        return names;
    }

    TestFolder test_folder_{"fetchy-program"};
    const fs::path folder_ = test_folder_.path();
    fs::path program_;
    LocalHttpServer server_;
    std::string output_;
};

TEST_F(ProgramTest, DownloadsTheWholeFile) {
    std::string body(150'000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    server_.Serve("/docs/guide.pdf", Body(body));

    EXPECT_EQ(
        Run({"-a", "-o" + (folder_ / "guide file.pdf").string(), server_.Url("/docs/guide.pdf")}),
        0);
    EXPECT_EQ(ReadFile(folder_ / "guide file.pdf"), body);
    EXPECT_EQ(Files(), std::vector<std::string>{"guide file.pdf"});
}

struct SilentFailureCase {
    const char* name;
    std::vector<std::string> options;
    int exit_code;
};

void PrintTo(const SilentFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class SilentFailureTest : public ProgramTest,
                          public testing::WithParamInterface<SilentFailureCase> {};

// -t on a URL without ".com" fails without a box; the result is 1, or 0
// with -M, and no file is left either way.
TEST_P(SilentFailureTest, LeavesNoFile) {
    server_.Serve("/cut", Truncated(std::string(3000, 'c'), 6000));
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back("-o" + (folder_ / "out.pdf").string());
    arguments.push_back(server_.Url("/cut"));

    EXPECT_EQ(Run(arguments), GetParam().exit_code);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(server_.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Runs, SilentFailureTest,
                         testing::Values(SilentFailureCase{"Failed", {"-a", "-t"}, 1},
                                         SilentFailureCase{"NotifyAlways", {"-a", "-t", "-M9"}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The installation's [Fetchy] limits hold whatever the server sends: a
// body past FileSizeLimit, or one that drips past TransferTimeLimit, is
// no file and exit 1 (-t keeps the failure silent: a box would wait).
struct LimitCase {
    const char* name;
    const char* setting;
    Answer answer;
};

class LimitSettingTest : public ProgramTest, public testing::WithParamInterface<LimitCase> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::ofstream(folder_ / "TEXMF.INI") << "[Fetchy]\n" << GetParam().setting << "\n";
        setenv("PELLIX_TEXMF_INI", (folder_ / "TEXMF.INI").c_str(), 1);
    }
    void TearDown() override { unsetenv("PELLIX_TEXMF_INI"); }
};

TEST_P(LimitSettingTest, StopsTheDownloadAndKeepsNoFile) {
    server_.Serve("/big", GetParam().answer);
    EXPECT_EQ(Run({"-a", "-t", "-o" + (folder_ / "out.pdf").string(), server_.Url("/big")}), 1) << output_;
    EXPECT_EQ(Files(), std::vector<std::string>{"TEXMF.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LimitSettingTest,
    testing::Values(LimitCase{"FileSizeLimit", "FileSizeLimit=1000", Unsized(std::string(5000, 'x'))},
                    LimitCase{"TransferTimeLimit", "TransferTimeLimit=0.5",
                              Slow(std::string(100000, 'x'), 1, std::chrono::milliseconds(10))}),
    [](const auto& info) { return std::string(info.param.name); });

// A download onto a disk that fills up on its way: the older file stays
// whole, the box names the cause as "disk full" (the box's text goes to
// the standard error in a test run), and the result is 1.
TEST_F(ProgramTest, ADownloadOntoAFullDiskKeepsTheOlderFileAndSaysDiskFull) {
    server_.Serve("/big.pdf", Body(std::string(256 * 1024, 'b')));
    const std::string folder = (folder_ / "full").string();
    const std::map<std::string, std::string> older{{"doc.pdf", "the older copy\n"}};
    pellix::platform::ProcessOptions options;
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    std::string why;
    const auto run = pellix::testing::Run_On_A_Full_Disk(
        folder, older, 8192, {program_.string(), "-a", "-o" + folder + "/doc.pdf", server_.Url("/big.pdf")}, options,
        &why);
    if (!run)
        GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 1) << run->output;
    EXPECT_NE(run->output.find("disk full"), std::string::npos) << run->output;
    EXPECT_EQ(run->after, older);
}

// An output path that names no file as given is refused: one over the 260
// bytes of its field, and a -o with nothing joined to it (a blank between
// -o and the path, or a blank path). Nothing is fetched, nothing written
// (not even ./outfile.net), and the result is 1. The box's text goes to
// the standard error in a test run.
TEST_F(ProgramTest, OutputPathsThatNameNoFileAreRefusedAndWriteNothing) {
    server_.Serve("/doc.pdf", Body("data"));
    pellix::platform::ProcessOptions options;
    options.working_dir = folder_.string();
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    const std::string url = server_.Url("/doc.pdf");
    const struct {
        std::vector<std::string> arguments;
        const char* box;
    } cases[] = {
        {{"-a", "-o" + (folder_ / std::string(300, 'p')).string(), url}, "Argument too long: -o"},
        {{"-a", "-o", (folder_ / "doc.pdf").string(), url}, "-o names no file"},
        {{"-a", "-o", "", url}, "-o names no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        EXPECT_EQ(Run(c.arguments, options), 1) << output_;
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(server_.Requests().empty());
        EXPECT_NE(output_.find(c.box), std::string::npos) << output_;
    }
}

TEST_F(ProgramTest, UpdateCheckWithAnUpToDateInstallationAsksNothing) {
    server_.Serve("/xref?request=site-9",
                  Body("<pellix><xref><revision>12</revision></xref></pellix>"));
    std::ofstream(folder_ / "SETUP.INI")
        << "[Info]\nXRef=" << server_.Url("/xref") << "\nId=site-9\n[Installed]\nbase.qvz=1.0,3\n";
    fs::create_directories(folder_ / "Update");
    std::ofstream(folder_ / "Update" / "ls-R.net") << "%revision=12\n:base:1.0:p:3:\n";

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"-U"}}) {
        EXPECT_EQ(Run(arguments), 0);
    }
    EXPECT_EQ(server_.Requests(),
              (std::vector<std::string>{"/xref?request=site-9", "/xref?request=site-9"}));
}

TEST_F(ProgramTest, EndRequestDuringTheDownloadLeavesNoFile) {
    // The whole body takes the server at least 20 s to send: the end
    // request comes while it is under way, however slow the machine.
    server_.Serve("/big", Slow(std::string(4 * 1024 * 1024, 'b'), 4096, std::chrono::milliseconds(20)));
    auto process = pellix::platform::Process::start(
        {program_.string(), "-a", "-o" + (folder_ / "big").string(), server_.Url("/big")});
    ASSERT_TRUE(process);
    // Wait until the download is under way: its temporary file is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Files().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Files().size(), 1u);

    ::kill(process->pid(), SIGTERM);
    EXPECT_EQ(process->wait_for(std::chrono::minutes(2)), std::optional<int>(2));
    EXPECT_TRUE(Files().empty());
}

// A parent window of this process that takes commands over the IPC service
// the program posts to.
class CommandWindow : public wxServer {
public:
    class Connection : public wxConnection {
    public:
        explicit Connection(std::vector<std::string>& received) : received_(received) {}
        bool OnExec(const wxString& topic, const wxString& data) override {
            received_.push_back(topic.ToStdString() + " " + data.ToStdString());
            return true;
        }

    private:
        std::vector<std::string>& received_;
    };

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
        return topic == "WM_COMMAND" ? new Connection(received) : nullptr;
    }

    std::vector<std::string> received;
};

// The wx GUI library started for this test, as a window's process has it:
// its event loop is the one that serves the IPC sockets.
class GuiLibrary {
public:
    GuiLibrary() {
        wxApp::SetInstance(new wxApp);
        ok_ = wxEntryStart(argc_, argv_) && wxTheApp->CallOnInit();
    }
    ~GuiLibrary() { wxEntryCleanup(); }
    bool ok() const { return ok_; }

private:
    int argc_ = 1;
    char name_[16] = "program_test";
    char* argv_[2] = {name_, nullptr};
    bool ok_ = false;
};

TEST_F(ProgramTest, SuccessIsPostedToTheParentWindow) {
    GuiLibrary gui;
    ASSERT_TRUE(gui.ok());
    const std::uint32_t handle = (static_cast<std::uint32_t>(getpid()) << 10) | 3;
    ASSERT_TRUE(fetchy::IsLiveWindow(handle));
    const std::string service = fetchy::WindowCommandService(handle);
    fs::create_directories(fs::path(service).parent_path());
    CommandWindow window;
    ASSERT_TRUE(window.Create(wxString::FromUTF8(service)));
    server_.Serve("/f", Body("payload"));

    auto process = pellix::platform::Process::start(
        {program_.string(), "-a", "-m4711", "-w" + std::to_string(handle),
         "-o" + (folder_ / "f").string(), server_.Url("/f")});
    ASSERT_TRUE(process);
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (process->running() && std::chrono::steady_clock::now() < deadline)
        loop.DispatchTimeout(20);

    // A program still running at the deadline is stuck in a box: killed.
    EXPECT_EQ(process->wait_for(std::chrono::seconds(1)), std::optional<int>(0));
    EXPECT_EQ(window.received, std::vector<std::string>{"WM_COMMAND 4711"});
    EXPECT_EQ(ReadFile(folder_ / "f"), "payload");
}

}  // namespace
}  // namespace fetchy_test
