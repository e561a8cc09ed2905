/*
 * Drives a program through synthetic keys and clicks, and learns what came of them from two files:
 * the record of painted pages and the source the program saves. The constructor connects the
 * input, then starts the program with the record's path in its environment and waits for a page.
 * The focus methods send a key or click and then wait until the record shows where the keyboard
 * is. Callers check ok() before anything else, since the other methods use the input and the
 * program without testing that they exist.
 */
#include "tests/program_kit/author_session.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/program_kit/program_kit.h"

using pellix::platform::ProcessOptions;
using pellix::testing::Wait_Until;

namespace {

// PELLIX_TEST_ROOT must be set, because a string can't be built from a null pointer.
std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

}  // namespace

// A file that can't be opened reads as "", the same as an empty one.
std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before a caller starts a program on the file.
void Write_File(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

pellix::platform::RunResult Typeset_In(const std::string& folder, const std::string& program,
                                       const std::string& name, int runs) {
    pellix::platform::ProcessOptions options;
    options.working_dir = folder;
    // With `runs` at 0 nothing runs, and the -1 tells the caller that no run succeeded.
    pellix::platform::RunResult made{-1, ""};
    for (int run = 0; run < runs; ++run) {
        made = pellix::platform::run_command({program, "-interaction=nonstopmode", name + ".tex"},
                                             std::chrono::seconds(120), options);
        if (made.exit_code != 0) break;
    }
    return made;
}

AuthorSession::AuthorSession(const std::string& program, const std::string& file,
                             const std::vector<std::string>& environment)
    : source_(file), paints_(file + ".paints") {
    // The X server refuses a connection now and then while many clients
    // come and go (the programs of the cases before).
    Wait_Until([&] {
        // Each try replaces the connection with a new one, as a refused one stays refused.
        input_.emplace();
        return input_->ok();
    }, std::chrono::seconds(30));
    if (!input_->ok()) {
        why_ = "no X display with XTest";
        return;
    }
    ProcessOptions options;
    options.working_dir = test_root();
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no", "PELLIX_TIME_RECORD=" + paints_.path()};
    options.extra_env.insert(options.extra_env.end(), environment.begin(), environment.end());
    program_ = pellix::testing::Start_Program_Until(
        {program, file}, options,
        [&] {
            // A page counts only once its right edge is known: focus_page works out where to click
            // from these numbers.
            paints_.read();
            return !paints_.pages().empty() && paints_.pages().back().page_x1 > 0;
        },
        &why_);
    // A failure always leaves a reason, also when the start itself gave none.
    if (!program_ && why_.empty()) why_ = "the program showed no page";
}

bool AuthorSession::focus_page() {
    paints_.read();
    if (paints_.preview_focused()) return true;
    if (clicked_) {
        // Ctrl+Tab: a click would move the page's caret too.
        input_->key("Tab", pellix::testing::kControl);
    } else {
        // The window gets the keyboard first: a click on the page's top
        // margin.
        const PagesShown& shown = paints_.pages().back();
        // The page's edges are relative to the pane, so the pane's origin is added. With pane_x
        // 100 and a page from 20 to 620 the click lands at x = 100 + 320 = 420, the middle of the
        // page.
        input_->click(shown.pane_x + (shown.page_x0 + shown.page_x1) / 2, shown.pane_y + shown.page_y0 + 10);
        clicked_ = true;
    }
    return paints_.wait(60000, [&] { return paints_.preview_focused(); });
}

bool AuthorSession::focus_source() {
    // Ctrl+Tab moves the keyboard away from wherever it is, so it must be on the page first for
    // the key to lead to the source.
    if (!focus_page()) return false;
    input_->key("Tab", pellix::testing::kControl);
    return paints_.wait(60000, [&] { return !paints_.preview_focused(); });
}

// Needs the keyboard in the source view already. For row 2, column 3 the keys are Ctrl+Home, Down
// twice, Home, Right three times; the start at Ctrl+Home makes the result independent of where the
// caret was.
void AuthorSession::source_caret(int row, int column) {
    input_->key("Home", pellix::testing::kControl);
    for (int i = 0; i < row; ++i) input_->key("Down");
    input_->key("Home");
    for (int i = 0; i < column; ++i) input_->key("Right");
}

void AuthorSession::keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // "C-s" sends "s" with Control held; "Delete" goes as it is.
        const bool ctrl = name.rfind("C-", 0) == 0;
        input_->key(ctrl ? name.substr(2) : name, ctrl ? pellix::testing::kControl : pellix::testing::kNoModifier);
    }
}

std::optional<int> AuthorSession::exit_by_key() {
    input_->key("q", pellix::testing::kControl);
    return ended();
}

std::optional<int> AuthorSession::ended() { return program_->wait_for(std::chrono::minutes(2)); }

std::string AuthorSession::saved_text(const std::string& expected) {
    std::string text;
    Wait_Until(
        [&] {
            input_->key("s", pellix::testing::kControl);
            // The save is done once the file changed or a while passed.
            Wait_Until([&] { return Read_File(source_) == expected; }, std::chrono::seconds(1));
            // Kept outside the wait, so that after a timeout the caller can compare and print what
            // the file really held.
            text = Read_File(source_);
            return text == expected;
        },
        std::chrono::seconds(60));
    return text;
}
