// A tool that cannot read its input names the file in its message. The
// name is outside text (a downloaded file, a glob): a terminal must not act
// on the control bytes in it, so they reach stderr as escapes.
#include <unistd.h>
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
