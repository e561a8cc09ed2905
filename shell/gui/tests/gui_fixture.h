// The toolkit and the interpreter, started once per test program with the
// program's own family table (the GUI operators in their row); a fresh
// main frame per test, and the message ring read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/my_frame.h"

void StopToolkit();

// Ends the test program with the reason and the message ring on the
// standard error: the tests cannot run without their environment.
[[noreturn]] void ExitWithMessages(const char* why);

// Puts a marker into the message ring; the lines read below are those
// posted after the newest marker, without the program prefix.
void MarkMessages();
std::vector<std::string> MessagesSinceMark();
bool PostedSinceMark(const std::string& text);

// Runs PostScript text on an empty operand stack; the run's error id (0
// when none).
int32_t RunScript(const std::string& text);
// The operand stack from the bottom, each object as "==" would write it
// (strings as their text in parentheses).
std::vector<std::string> OperandStack();

class GuiFrame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    wxMenuBar* bar() const { return frame_->GetMenuBar(); }
    MyFrame* frame_ = nullptr;
};
