// texincr --dvi writes the DVI file latex -src-specials writes of the same
// folder, byte for byte after the preamble's comment (latex writes its
// date there), and no file where latex writes none: a document that ships
// no page (TeX says "No pages of output.") leaves nothing to compare.
#include <unistd.h>
#include "platform/process.h"
#include "tests/program_kit/full_disk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "build_paths.h"

namespace {

namespace fs = std::filesystem;
using pellix::platform::ProcessOptions;
using pellix::platform::run_command;

struct DviCase {
    const char* what;
    const char* main;                         // main.tex
    const char* style;                        // words.sty in the folder, or none
    bool pages;                               // latex ships pages
};

const DviCase dvi_cases[] = {
    {"pages", "\\documentclass{article}\n\\begin{document}\nOne page.\n\\end{document}\n", nullptr, true},
    {"a style file of the folder read in the text",
     "\\documentclass{article}\n\\begin{document}\nBefore.\n\n\\input{words.sty}\n\nAfter.\n\\end{document}\n",
     "Words of a style file in the document's folder.\n", true},
    {"no page shipped", "\\documentclass{article}\n\\begin{document}\n\\end{document}\n", nullptr, false},
};

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The DVI file after its preamble's comment.
std::string dvi_body(const std::string& bytes)
{
    if (bytes.size() < 15)
        return bytes;
    const size_t comment = static_cast<unsigned char>(bytes[14]);
    return bytes.size() > 15 + comment ? bytes.substr(15 + comment) : std::string();
}

TEST(TexincrDvi, TheDviFileIsLatexsOrNoneWhereLatexWritesNone)
{
    for (const DviCase& c : dvi_cases) {
        // The process id keeps two test runs of one machine apart.
        const fs::path folder = fs::path(::testing::TempDir()) / ("texincr-dvi-" + std::to_string(getpid())) / c.what;
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "main.tex") << c.main;
        if (c.style)
            std::ofstream(folder / "words.sty") << c.style;
        ProcessOptions in_folder;
        in_folder.capture_output = true;
        in_folder.working_dir = folder.string();

        const auto incr = run_command({TEXINCR, "main.tex", "--dvi", "texincr.dvi"}, std::chrono::minutes(2), in_folder);
        EXPECT_EQ(incr.exit_code, 0) << c.what << ": " << incr.output;
        const auto latex = run_command({"latex", "-src-specials", "-interaction=nonstopmode", "main.tex"},
                                       std::chrono::minutes(2), in_folder);
        ASSERT_EQ(fs::exists(folder / "main.dvi"), c.pages) << c.what << ": " << latex.output;
        if (!c.pages) {
            EXPECT_FALSE(fs::exists(folder / "texincr.dvi")) << c.what;
            EXPECT_NE(incr.output.find("no pages of output"), std::string::npos) << c.what << ": " << incr.output;
            continue;
        }
        ASSERT_TRUE(fs::exists(folder / "texincr.dvi")) << c.what << ": " << incr.output;
        EXPECT_TRUE(dvi_body(read_file(folder / "texincr.dvi")) == dvi_body(read_file(folder / "main.dvi"))) << c.what;
    }
    fs::remove_all(fs::path(::testing::TempDir()) / ("texincr-dvi-" + std::to_string(getpid())));
}

// The engine runs only in the build without sanitizers (its preload
// library goes into TeX Live's engine), so its full disk is tested here.
TEST(TexincrDvi, ADviFileOntoAFullDiskSaysDiskFullAndKeepsTheOlderFile)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("texincr-full-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "main.tex") << dvi_cases[0].main;
    const std::string full = (folder / "full").string();
    const std::map<std::string, std::string> older{{"main.dvi", "the older output\n"}};
    ProcessOptions in_folder;
    in_folder.working_dir = folder.string();
    std::string why;
    const auto run = pellix::testing::Run_On_A_Full_Disk(full, older, 0, {TEXINCR, "main.tex", "--dvi", full + "/main.dvi"},
                                                         in_folder, &why);
    fs::remove_all(folder);
    if (!run)
        GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 1) << run->output;
    EXPECT_NE(run->output.find("can't write " + full + "/main.dvi: disk full (No space left on device)"), std::string::npos)
        << run->output;
    EXPECT_EQ(run->after, older);
}

}  // namespace
