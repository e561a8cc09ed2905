// Exports a 150-page LaTeX article (sections of text, displayed maths,
// tables and an EPS figure on every page or so) with dviexport and with
// the peers, and prints the best time of a few runs, the peak memory and
// the ratios: to PDF against dvipdfmx, to SVG (all pages) against dvisvgm.
//
//   dviexport_bench [runs] [folder]
//
// The folder (default: a new one under /tmp) receives the document and
// the outputs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

struct Measure {
    double seconds = -1;
    long peak_kb = 0;
};

// One run of argv in folder, output discarded: its time and peak memory.
Measure run_once(const std::vector<std::string>& argv, const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss};
}

Measure best_of(int runs, const std::vector<std::string>& argv, const std::string& folder) {
    Measure best;
    for (int i = 0; i < runs; ++i) {
        const Measure m = run_once(argv, folder);
        if (m.seconds < 0) return {};
        if (best.seconds < 0 || m.seconds < best.seconds) best.seconds = m.seconds;
        if (m.peak_kb > best.peak_kb) best.peak_kb = m.peak_kb;
    }
    return best;
}

const char* const FIGURE = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 120 80
0.2 0.4 0.8 setrgbcolor 0 0 70 50 rectfill
0 setgray 3 setlinewidth 10 10 moveto 110 70 lineto stroke
1 0 0 setrgbcolor 90 40 25 0 360 arc fill
)";

// Sections of the article: about 1.2 pages each, 150 pages with the title.
constexpr int SECTIONS = 124;

std::string article() {
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{graphicx}\n"
                       "\\begin{document}\n\\title{A Long Article}\\author{Bench}\\maketitle\n";
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog while a sphinx of black quartz judges my vow; "
        "fine flowers officially affect efficient waffles, and ``quoted'' text --- with dashes --- "
        "runs on to fill the line with ligatures fi, fl, ffi and ffl. ";
    for (int section = 1; section <= SECTIONS; ++section) {
        text += "\\section{Section " + std::to_string(section) + "}\n";
        for (int p = 0; p < 3; ++p) text += paragraph + paragraph + paragraph + "\n\n";
        text += "\\begin{align}\n  \\int_0^\\infty e^{-x^2}\\,dx &= \\frac{\\sqrt{\\pi}}{2} \\\\\n"
                "  \\sum_{k=1}^{n} k^2 &= \\frac{n(n+1)(2n+1)}{6} \\leq \\prod_{i} \\alpha_i \\beta_i\n\\end{align}\n";
        text += "\\begin{tabular}{|l|r|c|}\\hline Name & Value & $\\pm$ \\\\\\hline alpha & 1.5 & $-0.2$ \\\\"
                " beta & 22 & $\\infty$ \\\\\\hline\\end{tabular}\n\n";
        if (section % 5 == 0) text += "\\includegraphics[width=2in]{figure}\n\n";
        for (int p = 0; p < 2; ++p) text += paragraph + paragraph + "\n\n";
    }
    return text + "\\end{document}\n";
}

// The page count latex reports in the log, 0 when it is not there.
int pages_typeset(const std::string& log_path) {
    std::ifstream log(log_path);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::string said = "Output written on article.dvi (";
    const size_t at = text.find(said);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + said.size());
}

void report(const char* what, const Measure& ours, const Measure& theirs, const char* peer) {
    std::printf("%-6s dviexport %.2f s %ld KB   %s %.2f s %ld KB   time ratio %.2f   memory ratio %.2f\n", what,
                ours.seconds, ours.peak_kb, peer, theirs.seconds, theirs.peak_kb, ours.seconds / theirs.seconds,
                static_cast<double>(ours.peak_kb) / static_cast<double>(theirs.peak_kb));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    std::string folder = argc > 2 ? argv[2] : "";
    if (folder.empty()) {
        char pattern[] = "/tmp/dviexport-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        folder = pattern;
    }
    std::ofstream(folder + "/figure.eps") << FIGURE;
    std::ofstream(folder + "/article.tex") << article();
    for (int pass = 0; pass < 2; ++pass)
        if (best_of(1, {"latex", "-interaction=nonstopmode", "article.tex"}, folder).seconds < 0) {
            std::fprintf(stderr, "latex failed in %s\n", folder.c_str());
            return 1;
        }
    // Fonts made on demand are made once, before anything is timed.
    best_of(1, {DVIEXPORT_PATH, "article.dvi", "-o", "warm.pdf"}, folder);
    best_of(1, {"dvipdfmx", "-q", "-o", "warm-peer.pdf", "article.dvi"}, folder);

    const Measure pdf = best_of(runs, {DVIEXPORT_PATH, "article.dvi", "-o", "ours.pdf"}, folder);
    const Measure dvipdfmx = best_of(runs, {"dvipdfmx", "-q", "-o", "peer.pdf", "article.dvi"}, folder);
    const Measure svg = best_of(runs, {DVIEXPORT_PATH, "article.dvi", "-o", "ours.svg"}, folder);
    const Measure dvisvgm = best_of(runs, {"dvisvgm", "-p", "1-", "-o", "peer-%p.svg", "article.dvi"}, folder);
    if (pdf.seconds < 0 || dvipdfmx.seconds < 0 || svg.seconds < 0 || dvisvgm.seconds < 0) {
        std::fprintf(stderr, "a run failed in %s\n", folder.c_str());
        return 1;
    }
    std::printf("%d-page article in %s, best of %d runs\n", pages_typeset(folder + "/article.log"), folder.c_str(),
                runs);
    report("PDF", pdf, dvipdfmx, "dvipdfmx");
    report("SVG", svg, dvisvgm, "dvisvgm");
    const auto ours_size = std::filesystem::file_size(folder + "/ours.pdf");
    const auto peer_size = std::filesystem::file_size(folder + "/peer.pdf");
    std::printf("PDF size  dviexport %ju KB   dvipdfmx %ju KB   size ratio %.2f (goal <= 1.2)\n",
                static_cast<uintmax_t>(ours_size / 1024), static_cast<uintmax_t>(peer_size / 1024),
                static_cast<double>(ours_size) / static_cast<double>(peer_size));
    return 0;
}
