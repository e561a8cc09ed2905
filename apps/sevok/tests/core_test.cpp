// The viewer without windows: the instance id and the names made from it,
// and its own "PSEdit" family of character tables, through the
// interpreter started as the program starts it.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "apps/sevok/inverse_search.h"
#include "apps/sevok/sevok_instance.h"
#include "apps/sevok/sevok_startup_ps.h"
#include "lokadis/lokadis.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "tests/content_kit/denied_operators.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

// All the ring's messages, oldest first.
std::string messages() { return pellix::testing::Recent_Messages(LKD_MESSAGE_CAPACITY); }

// Starts one interpreter for the whole test program. The tests share its stack, dictionaries and
// tables, so a test that changes a table entry another one reads has to put it back.
class SevokEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Written before the start because the prolog is looked up through the "VM" search; the
        // folder with the tests' minimal prolog stands ahead of the TeX tree's.
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_SOURCE_DIR + "/apps/sevok/tests/data/minimal//;" + PELLIX_TEXMF_DIR
                                              + "/VM//\n");
        // Instance_Names takes char**, so the words are writable arrays, not literals. Id 5 is
        // what later tests expect in "SEVOK-5" and "Pellix.SEVOK.DDE.5".
        static char program[] = "sevok", id[] = "-!5";
        static char* argv[] = {program, id, nullptr};
        sevok::Set_Current_Instance(sevok::Instance_Names(2, argv));
        ASSERT_EQ(Sevok_StartPS("-!5"), 1) << "the prolog did not run:\n" << messages();
    }
};

// Registered while statics are initialised, ahead of the test run. GoogleTest owns the object from
// then on, so it must not be deleted here.
const auto* environment = ::testing::AddGlobalTestEnvironment(new SevokEnvironment);

// ---- Instance names ---------------------------------------------------

struct IdCase {
    // Becomes the end of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    // Without the program name, which the test puts in front.
    std::vector<std::string> args;
    const char* id;
    bool console;
};

class InstanceId : public ::testing::TestWithParam<IdCase> {};

TEST_P(InstanceId, ComesFromTheFirstBangArgumentAndNamesEverything) {
    std::vector<std::string> args = GetParam().args;
    args.insert(args.begin(), "sevok");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change after this loop;
    // that is why the program name is inserted earlier.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const sevok::InstanceNames names = sevok::Instance_Names(static_cast<int>(args.size()), argv.data());
    EXPECT_EQ(names.id, GetParam().id);
    EXPECT_EQ(names.console, GetParam().console);
    EXPECT_EQ(names.frame_name, std::string("SEVOK-") + GetParam().id);
    EXPECT_EQ(names.service_name, std::string("Pellix.SEVOK.DDE.") + GetParam().id);
    EXPECT_EQ(names.app_id, std::string("Pellix.SEVOK.ID.") + GetParam().id);
}

// A bare "-!" gives an empty id, not the "0" of a start without one. In "-!../../x/y" the three
// slashes become '_' while the dots stay, giving ".._.._x_y". "-!/" ends as "_" and must not count
// as console mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceId,
    ::testing::Values(IdCase{"none", {}, "0", false}, IdCase{"later_ones_ignored", {"file.dvi", "-!7", "-!9"}, "7", false},
                      IdCase{"console", {"-!!"}, "!", true}, IdCase{"empty", {"-!"}, "", false},
                      IdCase{"folders_cannot_be_named", {"-!../../x/y"}, ".._.._x_y", false},
                      IdCase{"blanks_and_controls", {"-!a b\tc"}, "a_b_c", false},
                      IdCase{"not_console_when_sanitised", {"-!/"}, "_", false}),
    [](const ::testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

TEST(InstanceIdLength, IsCutTo253Characters) {
    std::string program = "sevok", arg = "-!" + std::string(300, 'x');
    char* argv[] = {program.data(), arg.data(), nullptr};
    const sevok::InstanceNames names = sevok::Instance_Names(2, argv);
    EXPECT_EQ(names.id.size(), 253u);
    // The limit applies to the id alone: "SEVOK-" adds 6 characters to the 253.
    EXPECT_EQ(names.frame_name.size(), 259u);
}

// Nine words go in and eight come out, as the program name is dropped. The line number in
// "sub/doc.tex:12" survives the joining, and the empty argument stays empty instead of turning
// into the folder.
TEST(HandedOverArguments, FileNamesOfTheStartsFolderBecomeAbsolute) {
    std::vector<std::string> args = {"sevok", "-!3", "doc.dvi", "sub/doc.tex:12", "/abs/x.dvi", "-export:out.pdf",
                                     "-export:/tmp/o.svg", "", "-unknown"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(sevok::Handed_Over_Arguments(static_cast<int>(args.size()), argv.data(), "/home/u/work"),
              (std::vector<std::string>{"-!3", "/home/u/work/doc.dvi", "/home/u/work/sub/doc.tex:12", "/abs/x.dvi",
                                        "-export:/home/u/work/out.pdf", "-export:/tmp/o.svg", "", "-unknown"}));
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(sevok::Handed_Over_Arguments(static_cast<int>(args.size()), argv.data(), "/")[1], "/doc.dvi");
}

// ---- The editor's command line for inverse search ----------------------

TEST(InverseSearch, TheTemplateIsSplitBeforeThePlaceIsFilledIn) {
    using Args = std::vector<std::string>;
    // The blank and the semicolon in the file name must not split it into further arguments. The
    // column 3 goes unused, since this template has no %c.
    EXPECT_EQ(sevok::Editor_Arguments("editor +%l %f", "/a b/c;rm x.tex", 12, 3),
              (Args{"editor", "+12", "/a b/c;rm x.tex"}));
    // Quotes keep "my editor" together, and "%%f" yields a literal "%f", not the file name.
    EXPECT_EQ(sevok::Editor_Arguments("\"my editor\" --line=%l:%c %%f %f", "x.tex", 7, 2),
              (Args{"my editor", "--line=7:2", "%f", "x.tex"}));
    EXPECT_TRUE(sevok::Editor_Arguments("", "x.tex", 1, 1).empty());
}

// ---- The viewer's PSEdit family ---------------------------------------

std::vector<std::string> run(const std::string& script) {
    // Emptied before and after, so that values left by an earlier or failed script are not taken
    // for this one's results. The values are returned from the bottom of the stack up, in the
    // order the script left them.
    PS_ocount = 0;
    EXPECT_EQ(PS_runstring(script.c_str()), 0) << script << "\n" << messages();
    std::vector<std::string> values;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        if (PS_typeof(o) == PS_INTEGER) values.push_back(std::to_string(o.value.integer));
        else if (PS_typeof(o) == PS_STRING) values.emplace_back(o.value.string, o.length);
        else if (PS_typeof(o) == PS_BOOLEAN) values.emplace_back(o.value.word ? "true" : "false");
        else values.emplace_back("?");
    }
    PS_ocount = 0;
    return values;
}

TEST(SevokEdit, ProductIsTheFrameName) { EXPECT_EQ(run("product"), std::vector<std::string>{"SEVOK-5"}); }

TEST(SevokEdit, CatcodesAreTeXsForPlainText) {
    // The first "exch" puts the length 256 under the table; each later "dup N get exch" leaves one
    // more value under it, and the last get uses the table up. The codes asked for are backslash,
    // percent, 'A', blank and 255.
    EXPECT_EQ(run("catcode dup length exch dup 92 get exch dup 37 get exch dup 65 get exch dup 32 get exch 255 get"),
              (std::vector<std::string>{"256", "0", "14", "11", "10", "12"}));
    EXPECT_EQ(run("catcode+ length uccode+ length lccode- length"),
              (std::vector<std::string>{"65535", "65535", "256"}));
    EXPECT_EQ(run("uccode 97 get lccode 65 get"), (std::vector<std::string>{"97", "65"})) << "identity at start";
}

TEST(SevokEdit, AScriptsPutChangesTheTableItself) {
    run("uccode 97 65 put");
    // "uccode" pushes a newly made object here, so 65 can come back only if the earlier put
    // reached the shared storage.
    EXPECT_EQ(run("uccode 97 get"), std::vector<std::string>{"65"});
    // Restored because another test expects code 97 to map to itself, whatever order the tests run
    // in.
    run("uccode 97 97 put");
    run("catcode- 64 11 put");
    EXPECT_EQ(run("catcode- 64 get"), std::vector<std::string>{"11"});
}

TEST(SevokFamilies, RefusedOperatorsAreUnregistered) {
    for (const char* name : {"dvi.hyperlink", "dvi.export", "atomicregion", "selectvisiblesourcewindow"}) {
        // "stopped" turns the refusal into a boolean, and the error's name is written into a
        // 64-character string that run can return. An operator that did not fail would give
        // "none".
        const std::string script = std::string("{ ") + name + " } stopped { $error /errorname get } { /none } ifelse"
                                   " 64 string cvs";
        EXPECT_EQ(run(script), std::vector<std::string>{"unregistered"}) << name;
    }
}

TEST(SevokFamilies, TheServiceNameIsTheInstancesAndTheAliasesAreDefined) {
    EXPECT_EQ(run("IPC-Service-Name"), std::vector<std::string>{"Pellix.SEVOK.DDE.5"});
    EXPECT_EQ(run("systemdict /redrawwindow known currentdock currentmousetool"),
              (std::vector<std::string>{"true", "0", "0"}));
    // "load" fetches the value without executing it, so this shows that wxget is bound to an
    // operator while nothing is run.
    EXPECT_EQ(run("/wxget load type 64 string cvs"), std::vector<std::string>{"operatortype"});
}

// Document content runs none of the viewer's own operators: each one
// outside the reviewed list is refused before it looks at its operands.
TEST(SevokFamilies, ContentIsRefusedEveryOperatorOutsideTheReviewedList) {
    const pellix::testing::DeniedOperators denied = pellix::testing::RunDeniedOperatorsAsContent();
    EXPECT_TRUE(denied.failures.empty()) << ::testing::PrintToString(denied.failures);
    // An empty list of denied operators would also have no failures, so some names are looked up
    // in it by hand.
    for (const char* name : {"wxget", "wxunzip", "setoptparam", "getprofilestring", "FindExecutable", "getcwd",
                             "dvi.export", "opendvifile", "GeneratePDF", "shellexecute", "catcode"})
        EXPECT_NE(std::find(denied.names.begin(), denied.names.end(), name), denied.names.end()) << name;
}

}  // namespace
