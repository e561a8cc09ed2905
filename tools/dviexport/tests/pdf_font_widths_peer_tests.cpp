// The fonts of an exported LaTeX article against dvipdfmx's: through
// dviexport and through dvips and psexport, every font is embedded, and
// each /Widths entry is within one unit of the width dvipdfmx gives the
// same code of the same font (the font's own width, from its TFM).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "build_paths.h"

using pellix::platform::run_command;

namespace {

// getenv returns null when HOME is unset, and a std::string must not be built from null, so the
// variable is tested first.
std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

// Each command runs in home(), so the bare file names below meet the files the test writes there
// by full path.
pellix::platform::RunResult run(const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions options;
    options.working_dir = home();
    return run_command(argv, std::chrono::minutes(5), options);
}

// Prints "font code ours theirs" for each width more than one unit off,
// then "compared N" (codes compared), reading the fonts of both PDFs
// through qpdf's JSON.
const char* kCompareWidths = R"(
import json, re, subprocess, sys
def widths(path):
    objects = json.loads(subprocess.run(['qpdf', '--json', '--json-key=qpdf', path], capture_output=True,
                                        check=True).stdout)['qpdf'][1]
    def value(v):
        if isinstance(v, str) and v.endswith(' R'):
            return objects['obj:' + v]['value']
        return v
    fonts = {}
    for entry in objects.values():
        font = entry.get('value') if isinstance(entry, dict) else None
        if not isinstance(font, dict) or font.get('/Type') != '/Font' or '/Widths' not in font \
                or '/BaseFont' not in font:
            continue
        name = re.sub(r'^/([A-Z]{6}\+)?', '', font['/BaseFont'])
        first = value(font['/FirstChar'])
        table = fonts.setdefault(name, {})
        for i, w in enumerate(value(font['/Widths'])):
            if w:
                table[first + i] = w
    return fonts
ours, theirs = widths(sys.argv[1]), widths(sys.argv[2])
compared = 0
for name, table in ours.items():
    for code, w in table.items():
        if code in theirs.get(name, {}):
            compared += 1
            if abs(w - theirs[name][code]) > 1:
                print(name, code, w, theirs[name][code])
print('compared', compared)
)";

TEST(PdfFontWidths, BothExportPathsGiveTheFontsOwnWidths) {
    // "command -v" is built into the shell, hence sh. One missing program skips the whole test.
    for (const char* program : {"latex", "dvips", "dvipdfmx", "qpdf", "pdffonts"})
        if (run({"sh", "-c", std::string("command -v ") + program}).exit_code != 0)
            GTEST_SKIP() << program << " is needed";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // latex opens it.
    std::ofstream(home() + "/article.tex")
        << "\\documentclass{article}\\usepackage{amsmath}\\begin{document}\n"
           "\\section{Widths}\\textbf{Bold} and \\emph{slanted} words, office affluent --- dashes.\n"
           "\\[ \\sum_{i=1}^{n} \\alpha_i \\leq \\int_0^\\infty \\frac{\\partial f}{\\partial x}\\,dx \\]\n"
           "\\begin{itemize}\\item One $\\pm 3$\\item Two $\\{x \\mid x \\in A\\}$\\end{itemize}\n"
           "\\end{document}\n";
    // Each step reads a file an earlier one made, so a failure ends the test here. Both exports
    // and the peer PDF come from the same article.dvi.
    ASSERT_EQ(run({"latex", "-interaction=nonstopmode", "article.tex"}).exit_code, 0);
    ASSERT_EQ(run({"dvipdfmx", "-q", "-o", "peer.pdf", "article.dvi"}).exit_code, 0);
    ASSERT_EQ(run({DVIEXPORT_PATH, "article.dvi", "-o", "dviexport.pdf"}).exit_code, 0);
    ASSERT_EQ(run({"dvips", "-q", "-o", "article.ps", "article.dvi"}).exit_code, 0);
    ASSERT_EQ(run({PSEXPORT_PATH, "-o", "psexport.pdf", "article.ps"}).exit_code, 0);
    std::ofstream(home() + "/compare.py") << kCompareWidths;
    for (const char* pdf : {"dviexport.pdf", "psexport.pdf"}) {
        const auto fonts = run({"pdffonts", pdf});
        ASSERT_EQ(fonts.exit_code, 0) << fonts.output;
        int listed = 0;
        // Rows start after the dashed rule under pdffonts' headings. Without a rule both searches
        // give npos, the loop is skipped and listed stays 0, which the minimum below catches.
        for (size_t line = fonts.output.find('\n', fonts.output.find("---")); line != std::string::npos;
             line = fonts.output.find('\n', line + 1)) {
            // With newlines at 10 and 30 this takes the 19 characters from 11 to 29. After the
            // last newline the row is empty.
            const std::string row = fonts.output.substr(line + 1, fonts.output.find('\n', line + 1) - line - 1);
            if (row.empty()) continue;
            ++listed;
            EXPECT_NE(row.find(" yes "), std::string::npos) << pdf << ": not embedded: " << row;
        }
        EXPECT_GE(listed, 6) << pdf << "\n" << fonts.output;
        // The script drops a subset prefix, so ABCDEF+CMR10 and CMR10 are one font. Codes the peer
        // lacks are passed over, not reported. Against a peer width of 500, 501 passes and 502 is
        // printed.
        const auto widths = run({"/usr/bin/python3", "compare.py", pdf, "peer.pdf"});
        ASSERT_EQ(widths.exit_code, 0) << widths.output;
        // Differences are printed before the total, so output that begins with "compared " has
        // none.
        EXPECT_EQ(widths.output.rfind("compared ", 0), 0u) << pdf << ": widths off by more than 1:\n" << widths.output;
        // The 9 skips "compared " itself, so "compared 57" gives 57. Without this minimum, PDFs
        // sharing no font names would pass with "compared 0".
        EXPECT_GT(std::atoi(widths.output.c_str() + widths.output.rfind("compared ") + 9), 40) << widths.output;
    }
}

}  // namespace
