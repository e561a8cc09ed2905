// Scrivla or Sevok driven as an author drives it: the program itself
// started on a file, keys and clicks through XTest, and what it did read
// back from the file it saved and from its record of the pages it painted
// (PELLIX_TIME_RECORD). Each step waits for the state it needs, never a
// fixed time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/program_kit/paint_log.h"
#include "tests/program_kit/x_input.h"

class AuthorSession {
public:
    // The program started on the file, with the environment's variables
    // ("NAME=value") added, its first page painted; ok() false with the
    // reason in why() otherwise.
    AuthorSession(const std::string& program, const std::string& file,
                  const std::vector<std::string>& environment = {});
    pid_t pid() const { return program_ ? program_->pid() : 0; }
    bool ok() const { return program_.has_value() && why_.empty(); }
    const std::string& why() const { return why_; }

    pellix::testing::XInput& input() { return *input_; }
    PaintLog& paints() { return paints_; }

    // The keyboard to the page (a click on the page shown) or to the
    // source view (Ctrl+Tab from the page); false when it did not go.
    bool focus_page();
    bool focus_source();
    // The source view's caret to a row and column (from 0) by keys: Ctrl+Home,
    // Down, Home, Right. The rows are the view's: short lines keep them
    // the file's.
    void source_caret(int row, int column);
    // Keys by keysym name ("BackSpace", "Delete"), a "C-" prefix holding
    // Control.
    void keys(const std::vector<std::string>& names);

    // Ctrl+Q: the program's exit code once it ended, nullopt when it kept
    // running.
    std::optional<int> exit_by_key();
    // The program's exit code once it ended by itself, nullopt when it
    // kept running.
    std::optional<int> ended();

    // Saves (Ctrl+S) until the file holds `expected` (the keys before are
    // handled in order, the save may come first): the file's last text.
    std::string saved_text(const std::string& expected);

private:
    std::string source_;
    PaintLog paints_;
    std::optional<pellix::testing::XInput> input_;
    std::optional<pellix::platform::Process> program_;
    std::string why_;
    bool clicked_ = false;
};

std::string Read_File(const std::string& path);
void Write_File(const std::string& path, const std::string& text);
// Runs a TeX program ("tex", "latex") on FOLDER/NAME.tex in that folder,
// nonstop, RUNS times or until a run fails; the last run's result.
pellix::platform::RunResult Typeset_In(const std::string& folder, const std::string& program,
                                       const std::string& name, int runs = 1);
