// The messages program as a user meets it: started on a display, it shows
// what other programs post through Lokadis; a second start brings the
// running window forward and ends without a window of its own; Close ends
// it with its geometry kept.
#include "apps/messages/window_service.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/program_kit/x_input.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <wx/init.h>
#include "build_paths.h"

namespace messages {
namespace {

using namespace std::chrono_literals;
using pellix::platform::Process;

const std::string kProgram = std::string(PELLIX_BINARY_DIR) + "/apps/messages/messages";

template <class Done>
bool wait_until(Done done, std::chrono::milliseconds limit = 120s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The rows the window shows that hold a message, top first.
std::vector<std::string> shown_messages(LKDWindow window) {
    std::vector<std::string> rows;
    if (std::optional<std::string> shown = ask_window(window, "Shown"))
        for (std::string& line : lines_of(*shown))
            if (!line.empty())
                rows.push_back(std::move(line));
    return rows;
}

// An X server that many clients reach at once refuses a connection now and
// then; a program that meets it ends at once saying so, and is started again.
bool display_refused(const std::string& output) {
    return output.find("Unable to initialize GTK") != std::string::npos;
}

pellix::platform::ProcessOptions captured() {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    return options;
}

// Starts a second instance and waits for its end: its exit code, or nullopt
// when it kept running.
std::optional<int> run_second_start() {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::optional<Process> second = Process::start({kProgram}, captured());
        if (!second)
            return std::nullopt;
        std::optional<int> code = second->wait_for(120s);
        if (!code || !display_refused(second->read_all_output()))
            return code;
    }
    return std::nullopt;
}

// A started program with its registered window (0 when it never came up,
// with what it wrote).
struct Started {
    std::optional<Process> process;
    LKDWindow window = 0;
    std::string output;
};

Started start_program() {
    Started started;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string error;
        started.process = Process::start({kProgram}, captured(), &error);
        if (!started.process) {
            started.output = error;
            return started;
        }
        Process& process = *started.process;
        wait_until([&] {
            started.window = FindFrame("WX-Messages");
            return (started.window != 0 && ask_window(started.window, "Shown").has_value()) || !process.running();
        });
        if (started.window && process.running())
            return started;
        started.window = 0;
        process.kill();
        started.output = process.read_all_output();
        if (!display_refused(started.output))
            return started;
    }
    return started;
}

class MessagesProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        Started started = start_program();
        ASSERT_NE(started.window, 0u) << "the window never registered; the program wrote:\n" << started.output;
        first_ = std::move(started.process);
        window_ = started.window;
        EXPECT_EQ(window_ >> 10, static_cast<LKDWindow>(first_->pid()));
    }

    wxInitializer toolkit_;
    std::optional<Process> first_;
    LKDWindow window_ = 0;
};

TEST_F(MessagesProgramTest, PostedMessagesAppearNewestAtTheBottom) {
    LKDMessage("Sevok: ", "INFO: loading", LKD_KIND_RUN);
    LKDMessage("Sevok: ", "WARNING: font", LKD_KIND_WARNING);
    LKDMessage("Sevok: ", "done", LKD_KIND_END);
    std::vector<std::string> rows;
    ASSERT_TRUE(wait_until([&] {
        rows = shown_messages(window_);
        return !rows.empty() && rows.back() == "Sevok: done";
    }));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[rows.size() - 3], "Sevok: INFO: loading");
    EXPECT_EQ(rows[rows.size() - 2], "Sevok: WARNING: font");
}

TEST_F(MessagesProgramTest, SecondStartBringsTheFirstForwardAndEnds) {
    // Unseen warnings stay counted until the window holds the focus.
    LKDMessage("Marlet: ", "WARNING: unseen", LKD_KIND_WARNING);
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> rows = shown_messages(window_);
        return !rows.empty() && rows.back() == "Marlet: WARNING: unseen";
    }));
    bool focused_already = LKDMsgInfo()->warnings == 0;

    std::optional<int> code = run_second_start();
    ASSERT_TRUE(code) << "the second start kept running";
    EXPECT_EQ(*code, 0) << "a second start that raised the running window did its job";

    EXPECT_TRUE(first_->running());
    EXPECT_EQ(FindFrame("WX-Messages"), window_);
    if (!focused_already) {
        EXPECT_TRUE(wait_until([] { return LKDMsgInfo()->warnings == 0; }))
            << "the first window did not come forward with the focus";
    }
}

TEST_F(MessagesProgramTest, CloseEndsTheProgramAndKeepsItsGeometry) {
    std::string service = window_service_path(window_);
    ASSERT_TRUE(send_to_window(window_, "Close"));
    std::optional<int> code = first_->wait_for(120s);
    ASSERT_TRUE(code) << "the program kept running";
    EXPECT_EQ(*code, 0);

    std::ifstream config(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/Messages.conf");
    std::stringstream text;
    text << config.rdbuf();
    EXPECT_NE(text.str().find("[MainFrame]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("w="), std::string::npos) << text.str();
    struct stat info;
    EXPECT_NE(stat(service.c_str(), &info), 0) << "the service's socket stayed behind";

    // The registration of the ended program no longer counts; a new start
    // registers afresh.
    EXPECT_EQ(FindFrame("WX-Messages"), 0u);
    Started again = start_program();
    ASSERT_NE(again.window, 0u) << again.output;
    EXPECT_EQ(again.window >> 10, static_cast<LKDWindow>(again.process->pid()));
    EXPECT_TRUE(send_to_window(again.window, "Close"));
    EXPECT_TRUE(again.process->wait_for(120s));
}

// Ctrl+Q, pressed through the X server as a user presses it, ends the
// program as its Close does.
TEST_F(MessagesProgramTest, ControlQEndsTheProgram) {
    pellix::testing::XInput input;
    ASSERT_TRUE(input.ok()) << "no X display with XTest";
    ASSERT_TRUE(input.focus_top_window());
    input.key("q", pellix::testing::kControl);
    std::optional<int> code = first_->wait_for(120s);
    ASSERT_TRUE(code) << "the program kept running";
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace messages
