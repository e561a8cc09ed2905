// Every program and tool answers --help (usage, options, exit codes) and
// --version on standard output with exit code 0, without a display and
// without starting or reaching a running instance.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "build_paths.h"

namespace {

using pellix::platform::ProcessOptions;
using pellix::platform::run_command;

// One row of the suite: `name` is what the program must call itself in its output and also gives
// the case its name, `path` is the executable that is run.
struct Program {
    const char* name;
    const char* path;
};

class ProgramHelp : public ::testing::TestWithParam<Program> {};

// No display: a program that tried to open a window would fail.
ProcessOptions without_display() {
    ProcessOptions options;
    options.extra_env = {"DISPLAY=", "WAYLAND_DISPLAY="};
    return options;
}

// The output must match to the character at four places, so a change to the layout of a program's
// help breaks its case here.
TEST_P(ProgramHelp, HelpNamesUsageOptionsAndExitCodes) {
    auto run = run_command({GetParam().path, "--help"}, std::chrono::minutes(2), without_display());
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // rfind from position 0 can match only at the very start, so a warning printed before the
    // usage line fails the case. The space after the name keeps a longer name from passing:
    // "usage: guidara-wordindex " does not match for "guidara".
    EXPECT_EQ(run.output.rfind(std::string("usage: ") + GetParam().name + " ", 0), 0u) << run.output;
    // The newline before a heading asks for it at the start of a line, and the last part asks for
    // 0 as the first exit code listed.
    for (const char* part : {"\nOptions:\n", "  --help ", "  --version ", "\nExit codes:\n  0  "})
        EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
}

TEST_P(ProgramHelp, VersionIsOneLine) {
    auto run = run_command({GetParam().path, "--version"}, std::chrono::minutes(2), without_display());
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.rfind(std::string(GetParam().name) + " (Pellix) ", 0), 0u) << run.output;
    // The first newline must be the last character, which means one line, ended. Empty output
    // would satisfy this alone, as npos equals size() - 1 for size 0; the check of the prefix
    // above fails for it.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    All, ProgramHelp,
    ::testing::Values(Program{"scrivla", SCRIVLA}, Program{"marlet", MARLET}, Program{"console", CONSOLE},
                      Program{"messages", MESSAGES}, Program{"refkeep", REFKEEP}, Program{"guidara", GUIDARA},
                      Program{"fetchy", FETCHY}, Program{"guidara-wordindex", GUIDARA_WORDINDEX},
                      Program{"psrun", PSRUN}, Program{"psrender", PSRENDER}, Program{"psexport", PSEXPORT},
                      Program{"dvirender", DVIRENDER}, Program{"dviinfo", DVIINFO}, Program{"dviexport", DVIEXPORT},
                      Program{"fontconv", FONTCONV}, Program{"texincr", TEXINCR}, Program{"lkdtool", LKDTOOL},
                      Program{"maklet", MAKLET}, Program{"psvmc", PSVMC}, Program{"mkspelldict", MKSPELLDICT}),
    [](const ::testing::TestParamInfo<Program>& info) {
        // GoogleTest takes only letters, digits and underscores in the name of a case, so
        // "guidara-wordindex" becomes "guidara_wordindex".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

}  // namespace
