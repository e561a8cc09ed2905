// "shell" and "shellexecute": programs start from argument vectors split by
// the Windows rules, never through a shell; waiting keeps the GUI pumping.
#include <filesystem>
#include <fstream>

#include "platform/event_pump.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "pswin_fixture.h"

namespace {

int pump_rounds = 0;
std::string pumped_twice;  // a file made at the second round
void count_round() {
    if (++pump_rounds == 2) std::ofstream{pumped_twice};
}

// A program body that waits (two minutes at most) until `file` exists.
std::string wait_for_file_body(const std::string& file) {
    return "n=0; while [ ! -e '" + file + "' ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done\n";
}

// A program that writes its arguments, one per line, to the file "args"
// beside it, all at once.
std::string recorder_body(const std::string& out) {
    return "printf '%s\\n' \"$0\" \"$@\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n";
}

class Shell : public PSWinTest {};

TEST_F(Shell, WaitingPumpsTheGuiAndPushesTheProcessId) {
    const std::string marker = folder_ + "/ended";
    // The program ends once the GUI was pumped twice while it ran.
    pumped_twice = folder_ + "/pumped";
    WriteProgram("slow", wait_for_file_body(pumped_twice) + "touch '" + marker + "'\n");
    pump_rounds = 0;
    pellix::platform::set_event_pump(count_round);
    ASSERT_EQ(Run("(slow) 16 shell"), 0);
    pellix::platform::set_event_pump(nullptr);
    // The operator returned after the program ended, and the GUI was
    // pumped meanwhile rather than frozen.
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_GT(pump_rounds, 1);
    ASSERT_EQ(PS_ocount, 1);
    EXPECT_GT(PS_top().value.integer, 0);
    EXPECT_TRUE(Posted("Running: slow"));
    EXPECT_TRUE(Posted("CmdLine: slow"));
}

TEST_F(Shell, TheCommandLineIsSplitByTheWindowsRules) {
    const std::string out = folder_ + "/args";
    std::filesystem::create_directories(folder_ + "/dir with blank");
    const std::string program = folder_ + "/dir with blank/show args";
    std::filesystem::copy_file(WriteProgram("show", recorder_body(out)), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // A quoted program path with blanks, a quoted argument, an escaped
    // quote and a shell metacharacter that must stay plain text.
    ASSERT_EQ(Run("(\"" + program + "\" \"a b\" c\\\\\"d ;touch) 16 shell"), 0);
    const std::vector<std::string> expected = {program, "a b", "c\"d", ";touch"};
    EXPECT_EQ(WaitForLines(out, expected.size()), expected);
}

TEST_F(Shell, WithoutWaitingTheProgramRunsOn) {
    const std::string out = folder_ + "/args";
    WriteProgram("later", "sleep 0.2\n" + recorder_body(out));
    ASSERT_EQ(Run("(later x) 5 shell"), 0);
    ASSERT_EQ(PS_ocount, 1);
    EXPECT_GT(PS_top().value.integer, 0);
    EXPECT_EQ(WaitForLines(out, 2).size(), 2u);
}

TEST_F(Shell, AProgramThatCannotStartGivesANegativeErrorNotAProcessId) {
    ASSERT_EQ(Run("(pellix-no-such-program arg) 16 shell"), 0);
    EXPECT_EQ(Stack(), "-2");
    EXPECT_TRUE(Posted("ERROR: Can't start program: "));
    PS_ocount = 0;
    ASSERT_EQ(Run("(\"unterminated quote) 0 shell"), 0);
    EXPECT_LT(PS_top().value.integer, 0);
    EXPECT_TRUE(Posted("ERROR malformed command: \"unterminated quote"));
}

TEST_F(Shell, ShellexecuteHandsTheFileToXdgOpenAsOneArgument) {
    const std::string out = folder_ + "/args";
    WriteProgram("xdg-open", recorder_body(out));
    const std::string pdf = folder_ + "/my paper;x.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n";
    ASSERT_EQ(Run("(open) (" + pdf + ") () () 1 shellexecute"), 0);
    EXPECT_GT(PS_top().value.integer, 32);
    const std::vector<std::string> lines = WaitForLines(out, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], pdf);
}

struct OperandCase {
    const char* program;
    const char* error;
};

TEST_F(Shell, OperandsAreCheckedBeforeAnythingStarts) {
    const OperandCase cases[] = {
        {"16 shell", "stackunderflow"},
        {"(x) (y) shell", "typecheck"},
        {"16 (x) shell", "typecheck"},
        {"true DDEAcrobat", "stackunderflow"},
        {"(x) 1 DDEAcrobat", "typecheck"},
        {"Frameforall", "stackunderflow"},
        {"(open) (f) () 1 shellexecute", "stackunderflow"},
    };
    for (const OperandCase& c : cases) {
        PS_ocount = 0;
        const int32_t error = Run(std::string("{ ") + c.program + " } stopped { $error /errorname get } if");
        EXPECT_EQ(error, 0) << c.program;
        ASSERT_GE(PS_ocount, 1) << c.program;
        EXPECT_EQ(PS_typeof(PS_top()), PS_NAME) << c.program;
        EXPECT_STREQ(PS_namestring(static_cast<int32_t>(PS_top().value.word)), c.error) << c.program;
    }
}

TEST_F(Shell, DocumentsCannotStartProgramsOrOpenFiles) {
    const std::string out = folder_ + "/args";
    WriteProgram("xdg-open", recorder_body(out));
    WriteProgram("victim", recorder_body(out));
    const std::string file = folder_ + "/f.pdf";
    std::ofstream(file) << "x";
    const std::string programs[] = {
        "(victim) 16 shell",
        "(open) (" + file + ") () () 1 shellexecute",
        "([DocOpen(\"" + file + "\")]) true DDEAcrobat",
    };
    for (const std::string& program : programs) {
        PS_ocount = 0;
        const int token = PS_BeginDocument();
        Run("{ " + program + " } stopped { $error /errorname get } if");
        PS_EndDocument(token);
        ASSERT_GE(PS_ocount, 1) << program;
        EXPECT_STREQ(PS_namestring(static_cast<int32_t>(PS_top().value.word)), "invalidaccess") << program;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
