// Runs every case file under ghostscript and under psrun with the same
// prelude and compares the results case by case.
#include "results.h"

#include "platform/process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include "build_paths.h"

namespace fs = std::filesystem;
using namespace pellix::differential;
using pellix::platform::run_command;

namespace {

const fs::path kHere = fs::path(PELLIX_SOURCE_DIR) / "tests" / "differential";

std::vector<fs::path> case_files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kHere / "cases"))
        if (entry.path().extension() == ".ps")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string run_gs(const fs::path& file) {
    auto r = run_command({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER",
                          (kHere / "prelude.ps").string(), file.string()});
    EXPECT_EQ(r.exit_code, 0) << file << "\n" << r.output;
    return r.output;
}

// Every case file parses whole under ghostscript: a broken case or prelude
// is found here rather than read as a difference.
TEST(DifferentialCases, ParseUnderGhostscript) {
    for (const fs::path& file : case_files()) {
        ParsedOutput out = parse_output(run_gs(file));
        EXPECT_TRUE(out.problems.empty()) << file << ": " << out.problems.front();
        EXPECT_FALSE(out.cases.empty()) << file;
    }
}

TEST(DifferentialResults, CompareRealsNumericallyAndDictionariesInAnyOrder) {
    auto a = parse_output("x: ok 2\nrealtype 0.1\ndicttype 2 <<\nnametype /a\nintegertype 1\n"
                          "nametype /b\nintegertype 2\n>>\n");
    auto b = parse_output("x: ok 2\nrealtype 0.10000001\ndicttype 2 <<\nnametype /b\n"
                          "integertype 2\nnametype /a\nintegertype 1\n>>\n");
    auto c = parse_output("x: ok 2\nrealtype 0.1001\ndicttype 2 <<\nnametype /a\nintegertype 1\n"
                          "nametype /b\nintegertype 3\n>>\n");
    ASSERT_TRUE(a.problems.empty() && b.problems.empty() && c.problems.empty());
    EXPECT_TRUE(same(a.cases["x"], b.cases["x"]));
    EXPECT_FALSE(same(a.cases["x"], c.cases["x"]));
    EXPECT_FALSE(same(parse_output("y: error /typecheck 2\n").cases["y"],
                      parse_output("y: error /rangecheck 2\n").cases["y"]));
}

// Cases where the two interpreters differ on purpose; each line of the file
// is "case-name  reason". These are tested by exact tables instead.
std::set<std::string> known_differences() {
    std::set<std::string> names;
    std::ifstream in(kHere / "known_differences.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            names.insert(line.substr(0, line.find_first_of(" \t")));
    return names;
}

// psrun shows the kernel's own messages ("INFO: dictionary is extended...")
// on stdout under its prefix, and the kernel prints the operand stack when
// an arithmetic operand has the wrong type; neither is part of a result.
std::string without_kernel_messages(const std::string& output) {
    std::istringstream in(output);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("psrun: ", 0) != 0 && line.rfind("Operand stack: ", 0) != 0) kept += line + "\n";
    return kept;
}

TEST(Differential, PsrunAgreesWithGhostscript) {
    const std::set<std::string> skip = known_differences();
    for (const fs::path& file : case_files()) {
        ParsedOutput expected = parse_output(run_gs(file));
        auto ours = run_command({PSRUN_PATH, (kHere / "prelude.ps").string(), file.string()});
        ParsedOutput got = parse_output(without_kernel_messages(ours.output));
        EXPECT_TRUE(got.problems.empty()) << file << ": " << got.problems.front();
        for (const std::string& name : expected.order) {
            if (skip.count(name))
                continue;
            auto found = got.cases.find(name);
            if (found == got.cases.end()) {
                ADD_FAILURE() << file.filename() << " " << name << ": no result from psrun\n"
                              << ours.output.substr(0, 2000);
                continue;
            }
            EXPECT_TRUE(same(expected.cases[name], found->second))
                << file.filename() << " " << name << "\n  gs:    " << describe(expected.cases[name])
                << "\n  psrun: " << describe(found->second);
        }
    }
}

// Programs whose whole output must be the same under both: the print
// forms of = and ==, and the sample the run script shows.
TEST(Differential, WholeOutputOfPrintingProgramsAgrees) {
    for (const fs::path& file : {kHere / "print_forms.ps",
                                 fs::path(PELLIX_TEXMF_DIR) / "samples" / "hello.ps"}) {
        auto gs = run_command({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", file.string()});
        auto ours = run_command({PSRUN_PATH, file.string()});
        ASSERT_EQ(gs.exit_code, 0) << gs.output;
        EXPECT_EQ(ours.exit_code, 0) << file;
        // psrun ends the last unfinished line when it stops.
        EXPECT_EQ(ours.output, gs.output + (gs.output.empty() || gs.output.back() == '\n' ? "" : "\n")) << file;
    }
}

// The dvips prologue tex.pro defines the same TeXDict under both.
TEST(Differential, TexProDefinesTheSameTeXDictKeys) {
    auto found = run_command({"kpsewhich", "tex.pro"});
    std::string prologue = found.output.substr(0, found.output.find('\n'));
    if (found.exit_code != 0 || prologue.empty()) GTEST_SKIP() << "no tex.pro";
    const std::string keys = (kHere / "texdict_keys.ps").string();
    auto gs = run_command({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", prologue, keys});
    auto ours = run_command({PSRUN_PATH, prologue, keys});
    ASSERT_EQ(gs.exit_code, 0) << gs.output;
    EXPECT_EQ(ours.exit_code, 0);
    EXPECT_NE(gs.output.find("count: "), std::string::npos);
    EXPECT_EQ(without_kernel_messages(ours.output), gs.output);
}

}  // namespace
