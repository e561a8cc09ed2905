// Marlet's start-up without windows: the command line it hands over, the
// interpreter with its families, the auto-save settings the prolog leaves,
// and the window-configuration operators.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "apps/marlet/auto_save.h"
#include "apps/marlet/gdi_driver_variant.h"
#include "apps/marlet/marlet_command_line.h"
#include "apps/marlet/marlet_families.h"
#include "apps/marlet/marlet_startup_ps.h"
#include "apps/marlet/window_conf_family.h"
#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/report.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/app_close.h"
#include "shell/app_timer.h"
#include "shell/event_state.h"
#include "tests/content_kit/denied_operators.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

// All the ring's messages, oldest first.
std::string messages() { return pellix::testing::Recent_Messages(LKD_MESSAGE_CAPACITY); }

// Starts the interpreter once for the whole test program. The tests share its dictionaries,
// buffers and settings, so a test that changes them has to put them back.
class MarletEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The ini has to be written before the start, because Marlet_StartPS looks for its prolog
        // under <VM>, which this line sets.
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_SOURCE_DIR + "/apps/marlet/tests/data/recording//;" + PELLIX_TEXMF_DIR
                                              + "/VM//\n");
        ASSERT_EQ(Marlet_StartPS("\"-d/tmp\""), 1) << "the recording prolog did not run:\n" << messages();
    }
};

// Registered while statics are initialised, before the tests run; the test framework takes
// ownership and deletes the object.
const auto* environment = ::testing::AddGlobalTestEnvironment(new MarletEnvironment);

// ---- The command line -------------------------------------------------

struct JoinCase {
    const char* name;
    std::vector<std::string> args;
    const char* expected;
};

class JoinCommandLine : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinCommandLine, StartsWithTheQuotedFolder) {
    std::vector<std::string> args = GetParam().args;
    // The first entry stands for the program name, which must not show up in the joined line. The
    // others point into args, a copy made because argv needs writable characters.
    std::vector<char*> argv{const_cast<char*>("marlet")};
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_STREQ(marlet::JoinCommandLineIn("/home/u/Work", static_cast<int>(argv.size()), argv.data()),
                 GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, JoinCommandLine,
    ::testing::Values(JoinCase{"NoArguments", {}, "\"-d/home/u/Work\""},
                      JoinCase{"PlainAndBlank", {"a.tex", "my file.tex"}, "\"-d/home/u/Work\" a.tex \"my file.tex\""},
                      // A quote inside a name is escaped, so the prolog reads it back as the one name.
                      JoinCase{"QuotesEscaped", {"\"x y\".tex"}, "\"-d/home/u/Work\" \"\\\"x y\\\".tex\""},
                      JoinCase{"OptionsAsGiven", {"-p", "x"}, "\"-d/home/u/Work\" -p x"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// The pointers in storage refer to the strings in args, so both must outlive the use of the result
// and args must not change meanwhile.
char** argv_of(std::vector<std::string>& args, std::vector<char*>& storage) {
    storage = {const_cast<char*>("marlet")};
    for (std::string& a : args) storage.push_back(a.data());
    return storage.data();
}

TEST(JoinCommandLineLimits, ArgumentsPastTheBufferAreLeftOutWhole) {
    // The quoted folder takes 6 characters. All three arguments joined take 600 + 1 + 600 + 1 + 5
    // = 1207 and the first two 1201, too many for 1023; the first alone gives 6 + 1 + 600 = 607.
    // "c.tex" would still fit after it but is dropped, since arguments are given up from the end.
    std::vector<std::string> args{std::string(600, 'a'), std::string(600, 'b'), "c.tex"};
    std::vector<char*> argv;
    const std::string line = marlet::JoinCommandLineIn("/w", 4, argv_of(args, argv));
    EXPECT_EQ(line, "\"-d/w\" " + std::string(600, 'a')) << "no half argument, nothing after the first that failed";
}

TEST(JoinCommandLineLimits, ALongFolderIsCutAndTheLineTerminated) {
    const std::string folder(2000, 'f');
    std::vector<std::string> args{"x.tex"};
    std::vector<char*> argv;
    const std::string line = marlet::JoinCommandLineIn(folder.c_str(), 2, argv_of(args, argv));
    // The folder is cut from 2000 to 1019 characters: 3 before it, 1019 and the closing quote make
    // 1023, which leaves no room even for the blank before "x.tex".
    EXPECT_EQ(line.size(), static_cast<size_t>(marlet::COMMAND_LINE_SIZE - 1));
    EXPECT_EQ(line.substr(0, 3), "\"-d");
    EXPECT_EQ(line.back(), '"') << "the folder closes its quote; the argument had no room";
}

// ---- The interpreter and the prolog's settings -------------------------

TEST(MarletStart, AutoSaveDelaysAreClampedBeforeTheProlog) {
    EXPECT_EQ(App_Save.AutoSave, 1);
    // 5 lies below the 20 seconds that the start-up enforces, so it can only survive if the
    // raising happens before the prolog runs and is not repeated after it.
    EXPECT_EQ(App_Save.AutoSaveDelay, 5) << "the prolog's value stands";
    EXPECT_EQ(App_Save.IdleSaveDelay, 1) << "not set by the prolog: the start-up's least value";
    // Script events are held off while the prolog runs; a count above zero here would mean that
    // they still are.
    EXPECT_EQ(Shell_Events.prolog_counter, 0);
}

// Gives 0 for a name that is missing from systemdict or is no operator there, which lets the table
// below use 0 for "not in this program".
uint32_t operator_code(const char* name) {
    const PSObject* found = PS_lookup(PS_systemdict, PS_intern(name, 0));
    return found && PS_typeof(*found) == PS_OPERATOR ? found->value.word : 0;
}

struct FamilyRow {
    const char* name;
    uint32_t code;
};

class MarletFamilies : public ::testing::TestWithParam<FamilyRow> {};

TEST_P(MarletFamilies, OperatorsCarryTheirFamilyNumber) { EXPECT_EQ(operator_code(GetParam().name), GetParam().code); }

// A code is family * 256 + index, so 0x300 + 54 is row 54 of family 3. The codes pin the order
// within a family as well: an operator put in ahead of a listed one shifts it and fails its row.
// The last three names must not be operators here.
INSTANTIATE_TEST_SUITE_P(Rows, MarletFamilies,
    ::testing::Values(FamilyRow{"showsourcewindow", 0x100}, FamilyRow{"ConsoleDock-Window", 0x104},
                      FamilyRow{"getcursor", 0x400}, FamilyRow{"converttoTTF", 0x600},
                      FamilyRow{"setmenuitem", 0x300}, FamilyRow{"IPC-Service-Name", 0x300 + 54},
                      FamilyRow{"setrgbcolor", 0x500 + 22}, FamilyRow{".setbbox", 0x500 + 129},
                      FamilyRow{"shfill", 0x500 + 139}, FamilyRow{".exec2cache", 0x500 + 143},
                      FamilyRow{"loadmetafile", 0}, FamilyRow{"PDFWrite.PageObject", 0}, FamilyRow{"svgmark", 0}),
    [](const ::testing::TestParamInfo<FamilyRow>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so ".setbbox" becomes
        // "_setbbox". Two rows that differ only in other characters would clash.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// ---- Window-configuration and graphics operators -----------------------

// Runs text with a mark under it and returns the objects above the mark
// as text ("int 7", "real", "true"...).
std::vector<std::string> run(const std::string& text) {
    // Leftovers of an earlier script would otherwise be counted among the results.
    PS_ResetStacks();
    // A script that is meant to fail has to catch its error itself, as an uncaught one fails the
    // test here.
    EXPECT_EQ(PS_runstring(text.c_str()), 0) << text;
    std::vector<std::string> stack;
    // Index 0 is the bottom of the stack, so the expected lists read in the order in which a
    // script pushes.
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        switch (PS_typeof(o)) {
        case PS_INTEGER: stack.push_back("int " + std::to_string(o.value.integer)); break;
        case PS_BOOLEAN: stack.push_back(o.value.word ? "true" : "false"); break;
        case PS_NAME: stack.push_back("/" + std::string(PS_namestring(static_cast<int32_t>(o.value.word)))); break;
        // Types without a case of their own show just their number: in the table below a real
        // appears as "type 4", a string as "type 7" and an array or procedure as "type 9".
        default: stack.push_back("type " + std::to_string(PS_typeof(o)));
        }
    }
    return stack;
}

struct OperatorCase {
    const char* name;
    const char* script;
    std::vector<std::string> stack;
};

class MarletOperators : public ::testing::TestWithParam<OperatorCase> {
protected:
    // The configuration value outlives a script, so without the reset the 7 set by one case could
    // reach the case that expects 0.
    void SetUp() override { WinConf_Reset(); }
};

TEST_P(MarletOperators, LeaveTheStackAsTheScriptExpects) { EXPECT_EQ(run(GetParam().script), GetParam().stack); }

// Errors are caught with "stopped" and the error name from $error, so
// the operands left for errordict show too.
#define CAUGHT(ops) "{ " ops " } stopped { $error /errorname get } if"
// In RealIsATypeError the operand 2.5 stays on the stack, "stopped" pushes true, "if" takes it and
// the error name follows: "type 4", "/typecheck". Without an error "stopped" gives false and no
// name appears, so an operator that wrongly succeeds fails its row. Numbers such as 16#111 are in
// base 16 and come back in decimal, here as 273.
INSTANTIATE_TEST_SUITE_P(
    Table, MarletOperators,
    ::testing::Values(
        OperatorCase{"ConfStartsAtZero", "currentwindowconf", {"int 0"}},
        OperatorCase{"ConfKeepsTheValue", "7 setwindowconf currentwindowconf", {"int 7"}},
        OperatorCase{"RealIsATypeError", CAUGHT("2.5 setwindowconf"), {"type 4", "/typecheck"}},
        OperatorCase{"NoOperand", CAUGHT("setwindowconf"), {"/stackunderflow"}},
        OperatorCase{"DocksAreZero", "SourceDock-Window ConsoleDock-Window", {"int 0", "int 0"}},
        OperatorCase{"NoViewNoWindow", CAUGHT("showsourcewindow"), {"/nowindow"}},
        // The GUI family's operator of the name is found, not the
        // window family's: with no page open no buffer is current.
        OperatorCase{"SelectVisibleIsTheGuiFamilys", "selectvisiblesourcewindow { currentbuffer } stopped", {"true"}},
        OperatorCase{"ServiceNameIsMarlets", "IPC-Service-Name (Pellix.DDE.Marlet) eq", {"true"}},
        // Neither takes an operand nor pushes one.
        OperatorCase{"SetEditingModeIsUnregistered", CAUGHT("true seteditingmode"), {"true", "/unregistered"}},
        OperatorCase{"CurrentEditingModeIsUnregistered", CAUGHT("currenteditingmode"), {"/unregistered"}},
        OperatorCase{"OtherCommandsAreDeclined", "0 16#111 20010 0 SendMessage", {"int 1"}},
        OperatorCase{"PostedMessagesAreDeclined", "0 16#10 0 0 PostMessage", {"int 1"}},
        OperatorCase{"MessagesTakeIntegers", CAUGHT("0 16#111 20009 (x) SendMessage"),
                     {"int 0", "int 273", "int 20009", "type 7", "/typecheck"}},
        OperatorCase{"RenumberedRowsRunTheirOperator",
                     "false setstrokeadjust currentstrokeadjust true setstrokeadjust currentstrokeadjust",
                     {"false", "true"}},
        OperatorCase{"ActiveRectanglePops", "1 2 3.5 4 .addactiverectangle 9", {"int 9"}},
        OperatorCase{"Exec4RunsOnce", "0 0 10 10 (key) { 41 1 add } .exec4cache", {"int 42"}},
        OperatorCase{"Exec4WantsAProcedure", CAUGHT("0 0 10 10 (key) [ 1 ] .exec4cache"),
                     {"int 0", "int 0", "int 10", "int 10", "type 7", "type 9", "/typecheck"}},
        OperatorCase{"Exec2RunsOnce", "0 0 1 0 1 1 0 1 (k) (s) { 7 } .exec2cache", {"int 7"}},
        OperatorCase{"Exec2CountsItsOperands", CAUGHT("(s) { 7 } .exec2cache"), {"type 7", "type 9", "/stackunderflow"}}),
    [](const ::testing::TestParamInfo<OperatorCase>& info) { return std::string(info.param.name); });

TEST(MarletMessages, TheExitCommandEndsTheEditorAndOthersAreLogged) {
    // The flags are global, so they are cleared before each half; otherwise a forced close left
    // from before would pass the first check and fail the last.
    App_Close = AppCloseFlags{};
    EXPECT_EQ(run("0 16#111 20009 0 SendMessage"), std::vector<std::string>{"int 0"});
    EXPECT_TRUE(App_Close.forced) << "outside a close the exit forces one";
    App_Close = AppCloseFlags{};
    // The "pop" drops the 1 that a declined message returns. The log shows the four operands in
    // the order given, with the second in hexadecimal: 16#10 as 0x10.
    run("7 16#10 2 3 PostMessage pop");
    EXPECT_NE(messages().find("ERROR: PostMessage (7, 0x10, 2, 3); - DECLINED"), std::string::npos);
    EXPECT_FALSE(App_Close.forced);
}

// ---- Saving and reloading on activation ---------------------------------

struct ActivationCase {
    const char* name;
    int autosave;
    bool active;
    const char* log;
    const char* file_after;     // the file's text afterwards
    int32_t buffer_lines_after;  // the buffer's line count afterwards
};

class Activation : public ::testing::TestWithParam<ActivationCase> {
protected:
    // The file is named after the case, so no case meets another's file or buffer. The environment
    // variable must be set, because a std::string can't be built from a null pointer.
    void SetUp() override {
        path_ = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/" + GetParam().name + ".tex";
        std::ofstream(path_) << "one\n";
        saved_ = App_Save;
        App_Save.AutoSave = GetParam().autosave;
    }
    void TearDown() override {
        App_Save = saved_;
        // Loading the path again makes its buffer current, and killbuffer then removes it, so it
        // does not stay in the shared interpreter for later tests.
        PS_runstring(("(" + path_ + ") loadbuffer pop killbuffer").c_str());
    }
    // Reads the file from disk, not the buffer. An empty file gives an empty string.
    std::string file_text() const {
        std::ostringstream text;
        text << std::ifstream(path_).rdbuf();
        return text.str();
    }
    // For a path already loaded, loadbuffer goes to the existing buffer and does not read the file
    // again, which is why a stale buffer can be seen here. The result "int 2" is cut after its
    // first four characters; -1 stands for a stack that does not hold exactly one object.
    int32_t buffer_lines() {
        const std::vector<std::string> stack = run("(" + path_ + ") loadbuffer pop bufferlength");
        return stack.size() == 1 ? std::stoi(stack[0].substr(4)) : -1;
    }
    std::string path_;
    AppSaveTimer saved_{};  // the prolog's settings, which other tests read
};

// A plain function can't carry its own count, so the count is global and the test sets it to 0
// before use.
int refreshes = 0;
void count_refresh() { ++refreshes; }

// Leaving saves what the user typed here; coming back takes what another
// program wrote meanwhile. AutoSave off keeps both sides as they are.
TEST_P(Activation, KeepsFilesAndBuffersInStep) {
    const ActivationCase& c = GetParam();
    // Each direction prepares its own difference: coming back, the file changes from one line to
    // three after the buffer was loaded; leaving, the buffer gets a line that the file lacks.
    if (c.active) {
        ASSERT_EQ(run("(" + path_ + ") loadbuffer pop").size(), 0u);
        std::ofstream(path_) << "written\nby another\nprogram\n";
    } else {
        // The script string holds backslash and n, which the interpreter turns into a line end, so
        // "typed" becomes a line of its own before "one". The two pops drop what insert returns,
        // and the size check confirms that nothing is left.
        ASSERT_EQ(run("(" + path_ + ") loadbuffer pop 0 0 (typed\\n) insert pop pop").size(), 0u);
    }
    refreshes = 0;
    Marlet_Activation(c.active, count_refresh);
    EXPECT_TRUE(std::string(messages()).find(c.log) != std::string::npos) << c.log;
    EXPECT_EQ(file_text(), c.file_after);
    EXPECT_EQ(buffer_lines(), c.buffer_lines_after);
    // The condition groups as (leaving and AutoSave on) ? 1 : 0, so just the LeavingSaves case
    // expects a refresh.
    EXPECT_EQ(refreshes, !c.active && c.autosave ? 1 : 0) << "the page is refreshed after a save that wrote";
}

// With AutoSave off the two sides stay apart: after leaving, the file has one line and the buffer
// two; after coming back, the file has three and the buffer one. With it on they agree, at two
// lines and at three.
INSTANTIATE_TEST_SUITE_P(
    Table, Activation,
    ::testing::Values(
        ActivationCase{"LeavingSaves", 1, false, "INFO: Marlet(AS+) is now Disactivated", "typed\none\n", 2},
        ActivationCase{"LeavingWithoutAutoSave", 0, false, "INFO: Marlet(AS-) is now Disactivated", "one\n", 2},
        ActivationCase{"ComingBackReloads", 1, true, "INFO: Marlet(AS+) is now Activated",
                       "written\nby another\nprogram\n", 3},
        ActivationCase{"ComingBackWithoutAutoSave", 0, true, "INFO: Marlet(AS-) is now Activated",
                       "written\nby another\nprogram\n", 1}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

// Here the test writes no file first, so the save has to create it. The buffer's last line has no
// line end, and the save adds one: "typed\nmore" is written as "typed\nmore\n".
TEST(ActivationOfANewSource, LeavingSavesItWithLF) {
    const std::string path = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/new-source.tex";
    ASSERT_EQ(run("(" + path + ") loadbuffer pop 0 0 (typed\\nmore) insert pop pop").size(), 0u);
    const AppSaveTimer saved = App_Save;
    App_Save.AutoSave = 1;
    // The null pointer shows that a caller without a page to refresh may leave the callback out,
    // even when the save writes.
    Marlet_Activation(false, nullptr);
    // Put back before the checks, so the settings the prolog left are there again for the other
    // tests.
    App_Save = saved;
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "typed\nmore\n");
    PS_runstring(("(" + path + ") loadbuffer pop killbuffer").c_str());
}

}  // namespace

namespace {

// ---- The GDI driver's parameters ----------------------------------------

std::string driver_reports;

// Either part may be null and is then taken as empty, since a std::string must not be built from a
// null pointer. The line end keeps one report from running into the next.
int record_report(const char* text, const char* suffix) {
    driver_reports += std::string(text ? text : "") + (suffix ? suffix : "") + "\n";
    return 0;
}

TEST(MarletGDIDriver, HasNoPrintingParametersAndKeepsTheOthers) {
    // This choice holds for the whole process until Win32_UseParams(nullptr) undoes it at the end
    // of the test.
    Marlet_UseGDIDriver();
    const GraphicsReportSink kept = Graphics_SetReportSink(record_report);
    for (const char* name : {"MaxChars", "Print_via_Bitmap", "Print_Mirror", "Print_Negative"}) {
        // Cleared for each name, so that a report about an earlier one can't stand in for a
        // missing one.
        driver_reports.clear();
        EXPECT_EQ(Win32_SetParam(name, 7), 0) << name;
        int value = -1;
        EXPECT_EQ(Win32_GetParam(name, &value), 0) << name;
        EXPECT_NE(driver_reports.find(std::string("ERROR: Win32_SetParam - no parameter name - ") + name),
                  std::string::npos)
            << name;
    }
    Graphics_SetReportSink(kept);
    // A refused name must also leave the setting behind it alone: the 7 offered above must not
    // have arrived.
    EXPECT_NE(Win32_Settings.MaxChars, 7);
    // The return value tells known names from unknown ones, 1 against 0. The value starts at -1,
    // so a get that reports success without writing it is caught as well.
    for (const char* name : {"clip", "TextOutMode", "Graph_NT", "Graph_Warn", "FromPage", "ToPage"}) {
        EXPECT_EQ(Win32_SetParam(name, 1), 1) << name;
        int value = -1;
        EXPECT_EQ(Win32_GetParam(name, &value), 1) << name;
        EXPECT_EQ(value, 1) << name;
    }
    // With null the driver goes back to its full list of parameters, and MaxChars, refused above,
    // is accepted again.
    Win32_UseParams(nullptr);
    EXPECT_EQ(Win32_SetParam("MaxChars", 4), 1) << "the other programs keep theirs";
}

// Document content runs none of the editor's own operators: each one
// outside the reviewed list is refused before it looks at its operands.
TEST(MarletFamilies, ContentIsRefusedEveryOperatorOutsideTheReviewedList) {
    // The run returns the names it tried and the failures among them. An empty failure list alone
    // would also come from a run that tried nothing, so the loop below checks that known operators
    // were among the names.
    const pellix::testing::DeniedOperators denied = pellix::testing::RunDeniedOperatorsAsContent();
    EXPECT_TRUE(denied.failures.empty()) << ::testing::PrintToString(denied.failures);
    for (const char* name : {"wxget", "wxunzip", "loadbuffer", "savebuffer", "renamebuffer", "insertfile",
                             "setoptparam", "getprofilestring", "shellexecute", "setwindowconf", "converttoTTF"})
        EXPECT_NE(std::find(denied.names.begin(), denied.names.end(), name), denied.names.end()) << name;
}

}  // namespace
