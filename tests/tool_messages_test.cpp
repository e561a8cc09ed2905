// A tool that cannot read its input names the file in its message. The
// name is outside text (a downloaded file, a glob): a terminal must not act
// on the control bytes in it, so they reach stderr as escapes. A tool that
// cannot write its output says why, a full disk as "disk full".
#include <unistd.h>
#include "platform/process.h"
#include "tests/program_kit/full_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

using pellix::platform::run_command;

struct ToolCase {
    const char* name;
    std::vector<std::string> argv;  // "NAME" stands for the missing input, "OUT" for an output
    const char* out_extension;      // one the tool accepts, so that it goes on to read its input
};

class ToolMessages : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolMessages, AMissingInputIsNamedWithItsControlBytesEscaped) {
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        (std::string("tool-messages-") + GetParam().name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "evil\x1b]0;owned\x07name").string();
    std::vector<std::string> argv;
    const std::string out = (folder / "out").string() + GetParam().out_extension;
    for (const std::string& arg : GetParam().argv)
        argv.push_back(arg == "NAME" ? missing : arg == "OUT" ? out : arg);
    const auto run = run_command(argv, std::chrono::seconds(120));
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("evil\\x1B]0;owned\\x07name"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    FileReadingTools, ToolMessages,
    ::testing::Values(ToolCase{"dvirender", {DVIRENDER, "-o", "OUT", "NAME"}, ".png"},
                      ToolCase{"dviexport", {DVIEXPORT, "NAME", "-o", "OUT"}, ".pdf"},
                      ToolCase{"dviinfo", {DVIINFO, "NAME"}, ""},
                      ToolCase{"psrender", {PSRENDER, "-o", "OUT", "NAME"}, ".png"},
                      ToolCase{"psexport", {PSEXPORT, "-o", "OUT", "NAME"}, ".pdf"},
                      ToolCase{"fontconv", {FONTCONV, "NAME", "-o", "OUT"}, ".otf"},
                      ToolCase{"texincr", {TEXINCR, "NAME"}, ""}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// A tool whose output meets a full disk fails (exit 1), names the output
// and the cause as every writer of the suite does, and leaves the older
// output as it was and nothing of its own beside it. The disk here has
// no room left at all: the outputs of some tools are smaller than a page.
constexpr char kDocument[] = "\\documentclass{article}\\begin{document}A page.\\end{document}\n";
constexpr char kOlder[] = "the older output\n";

struct FullDiskCase {
    const char* name;
    // "FULL" stands for the full folder (also in `message`), "FONT" for
    // TeX Live's cmr10.pfb, "DOC" for its documentation folder.
    std::vector<std::string> argv;
    std::map<std::string, std::string> seed;  // the full folder's files before the run
    std::string message;                      // before ": disk full (No space left on device)"
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class ToolsOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

std::string kpsewhich(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"kpsewhich"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string out = run_command(argv, std::chrono::seconds(60)).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string with_full(std::string text, const std::string& full) {
    for (size_t at = text.find("FULL"); at != std::string::npos; at = text.find("FULL", at + full.size()))
        text.replace(at, 4, full);
    return text;
}

TEST_P(ToolsOnAFullDisk, SayDiskFullAndKeepTheOlderOutput) {
    const FullDiskCase& c = GetParam();
    const auto in = std::filesystem::path(::testing::TempDir()) /
                    (std::string("tool-full-disk-") + c.name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(in);
    std::filesystem::create_directories(in);
    std::ofstream(in / "main.tex") << kDocument;
    std::ofstream(in / "source.ps") << "/greeting (hello) def\n";
    std::ofstream(in / "words.txt") << "apple\nbanana\ncherry\n";
    const std::string full = (in / "full").string();
    const std::map<std::string, std::string> given{
        {"FONT", kpsewhich({"cmr10.pfb"})},
        {"DOC", kpsewhich({"-var-value", "TEXMFDIST"}) + "/doc"},
    };
    std::vector<std::string> argv;
    for (const std::string& arg : c.argv) {
        const auto real = given.find(arg);
        argv.push_back(real != given.end() ? real->second : with_full(arg, full));
    }
    for (const std::string& needed : {given.at("FONT"), given.at("DOC") + "/generic/iftex/iftex.pdf"})
        if (!std::filesystem::exists(needed)) GTEST_SKIP() << "TeX Live's " << needed << " is not installed";

    pellix::platform::ProcessOptions options;
    options.working_dir = in.string();
    std::string why;
    const auto run = pellix::testing::Run_On_A_Full_Disk(full, c.seed, 0, argv, options, &why);
    std::filesystem::remove_all(in);
    if (!run) GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 1) << run->output;
    const std::string message = with_full(c.message, full) + ": disk full (No space left on device)";
    EXPECT_NE(run->output.find(message), std::string::npos) << run->output;
    EXPECT_EQ(run->after, c.seed);
}

INSTANTIATE_TEST_SUITE_P(
    FileWritingTools, ToolsOnAFullDisk,
    ::testing::Values(
        FullDiskCase{"fontconv", {FONTCONV, "FONT", "-o", "FULL/cmr10.pfa"}, {{"cmr10.pfa", kOlder}},
                     "cannot write FULL/cmr10.pfa"},
        FullDiskCase{"mkspelldict", {MKSPELLDICT, "words.txt", "FULL/words.wrd", "FULL/words.ps"},
                     {{"words.wrd", kOlder}}, "cannot write FULL/words.wrd"},
        FullDiskCase{"psvmc", {PSVMC, "source.ps", "FULL/source.vm"}, {{"source.vm", kOlder}},
                     "cannot write FULL/source.vm"},
        // What latex made in its private folder meets the full disk as it
        // is put beside the source.
        FullDiskCase{"toolrun", {TOOLRUN, "-in", "main.tex", "FULL", "latex", "-interaction=nonstopmode", "main.tex"},
                     {{"main.tex", kDocument}, {"main.dvi", kOlder}}, "not written in FULL: main.dvi"},
        FullDiskCase{"wordindex", {GUIDARA_WORDINDEX, "-o", "FULL/Command.Index", "DOC", "generic/iftex/iftex.pdf"},
                     {{"Command.Index", kOlder}}, "can't write FULL/Command.Index"}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

}  // namespace
