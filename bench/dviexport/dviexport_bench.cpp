// Exports LaTeX articles (sections of text, displayed maths, tables and
// an EPS figure on every page or so; 1, 10 and 150 pages unless told) with
// dviexport and with the peers in interleaved rounds, and prints for each
// the CPU time (user and system: the machine is shared), the wall clock
// time (what the user waits for, figures' ghostscript included) and the peak
// memory (maximum resident set), the least and the median of the rounds,
// and the ratios: to PDF against dvipdfmx, to SVG (all pages) against
// dvisvgm.
//
//   dviexport_bench [--held] [--no-figures] [rounds] [pages...]
//
// --no-figures leaves the EPS figures out of the articles.
//
// The exports find Lokadis' shared store in a runtime folder of the
// bench's own, so that no program running elsewhere decides whether it is
// there: with --held a program of the suite holds it set up (as a running
// Scrivla or Sevok does), otherwise nobody does and each export sets it
// up from the ls-R databases.
//
// Each article is made in a new folder under /tmp, which keeps the outputs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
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
    double seconds = -1;  // CPU time; negative when the run failed
    double wall = 0;      // wall clock time
    long peak_kb = 0;
};

// One run of argv in folder, output discarded: its CPU time and peak
// memory.
Measure run_once(const std::vector<std::string>& argv, const std::string& folder) {
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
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
    const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {seconds, wall, usage.ru_maxrss};
}

// The rounds of one program.
struct Rounds {
    std::vector<double> seconds, wall, kb;
    bool add(const Measure& m) {
        seconds.push_back(m.seconds);
        wall.push_back(m.wall);
        kb.push_back(static_cast<double>(m.peak_kb));
        return m.seconds >= 0;
    }
};

double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char* const FIGURE = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 120 80
0.2 0.4 0.8 setrgbcolor 0 0 70 50 rectfill
0 setgray 3 setlinewidth 10 10 moveto 110 70 lineto stroke
1 0 0 setrgbcolor 90 40 25 0 360 arc fill
)";

// A program of the suite that keeps the shared store set up while it
// runs: lkdtool registering a window until its standard input ends.
class StoreHolder {
public:
    // False when it could not be started or did not register.
    bool start() {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            execl(LKDTOOL_PATH, LKDTOOL_PATH, "register", "dviexport_bench", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        to_holder_ = input[1];
        // It prints the window's handle once registered, the store set up.
        char line[64] = {};
        const ssize_t got = read(output[0], line, sizeof line - 1);
        close(output[0]);
        return pid_ > 0 && got > 0;
    }
    ~StoreHolder() {
        if (to_holder_ >= 0) close(to_holder_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    int to_holder_ = -1;
};

// Whether the articles have their EPS figures.
bool with_figures = true;

// Sections of an article of about that many pages (124 make 150 pages).
int sections_for(int pages) { return std::max(1, pages * 124 / 150); }

std::string article(int sections) {
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{graphicx}\n"
                       "\\begin{document}\n\\title{A Long Article}\\author{Bench}\\maketitle\n";
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog while a sphinx of black quartz judges my vow; "
        "fine flowers officially affect efficient waffles, and ``quoted'' text --- with dashes --- "
        "runs on to fill the line with ligatures fi, fl, ffi and ffl. ";
    for (int section = 1; section <= sections; ++section) {
        text += "\\section{Section " + std::to_string(section) + "}\n";
        for (int p = 0; p < 3; ++p) text += paragraph + paragraph + paragraph + "\n\n";
        text += "\\begin{align}\n  \\int_0^\\infty e^{-x^2}\\,dx &= \\frac{\\sqrt{\\pi}}{2} \\\\\n"
                "  \\sum_{k=1}^{n} k^2 &= \\frac{n(n+1)(2n+1)}{6} \\leq \\prod_{i} \\alpha_i \\beta_i\n\\end{align}\n";
        text += "\\begin{tabular}{|l|r|c|}\\hline Name & Value & $\\pm$ \\\\\\hline alpha & 1.5 & $-0.2$ \\\\"
                " beta & 22 & $\\infty$ \\\\\\hline\\end{tabular}\n\n";
        if (with_figures && section % 5 == 0) text += "\\includegraphics[width=2in]{figure}\n\n";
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

void report(const char* what, const Rounds& ours, const Rounds& theirs, const char* peer) {
    std::printf("%-4s CPU s (least / median): dviexport %.3f / %.3f, %s %.3f / %.3f, ratio %.2f / %.2f\n", what,
                least(ours.seconds), median(ours.seconds), peer, least(theirs.seconds), median(theirs.seconds),
                least(ours.seconds) / least(theirs.seconds), median(ours.seconds) / median(theirs.seconds));
    std::printf("     wall s (least / median): dviexport %.3f / %.3f, %s %.3f / %.3f, ratio %.2f / %.2f\n",
                least(ours.wall), median(ours.wall), peer, least(theirs.wall), median(theirs.wall),
                least(ours.wall) / least(theirs.wall), median(ours.wall) / median(theirs.wall));
    std::printf("     peak KB (least / median): dviexport %.0f / %.0f, %s %.0f / %.0f, ratio %.2f / %.2f\n",
                least(ours.kb), median(ours.kb), peer, least(theirs.kb), median(theirs.kb),
                least(ours.kb) / least(theirs.kb), median(ours.kb) / median(theirs.kb));
}

}  // namespace

// Makes and exports one article; false when a run fails.
bool bench(int pages, int rounds) {
    char pattern[] = "/tmp/dviexport-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    const std::string folder = pattern;
    std::ofstream(folder + "/figure.eps") << FIGURE;
    std::ofstream(folder + "/article.tex") << article(sections_for(pages));
    for (int pass = 0; pass < 2; ++pass)
        if (run_once({"latex", "-interaction=nonstopmode", "article.tex"}, folder).seconds < 0) {
            std::fprintf(stderr, "latex failed in %s\n", folder.c_str());
            return false;
        }
    // Fonts made on demand are made once, before anything is timed.
    run_once({DVIEXPORT_PATH, "article.dvi", "-o", "warm.pdf"}, folder);
    run_once({"dvipdfmx", "-q", "-o", "warm-peer.pdf", "article.dvi"}, folder);

    Rounds pdf, dvipdfmx, svg, dvisvgm;
    for (int round = 0; round < rounds; ++round) {
        if (!pdf.add(run_once({DVIEXPORT_PATH, "article.dvi", "-o", "ours.pdf"}, folder)) ||
            !dvipdfmx.add(run_once({"dvipdfmx", "-q", "-o", "peer.pdf", "article.dvi"}, folder)) ||
            !svg.add(run_once({DVIEXPORT_PATH, "article.dvi", "-o", "ours.svg"}, folder)) ||
            !dvisvgm.add(run_once({"dvisvgm", "-p", "1-", "-o", "peer-%p.svg", "article.dvi"}, folder))) {
            std::fprintf(stderr, "a run failed in %s\n", folder.c_str());
            return false;
        }
    }
    std::printf("%d-page article in %s, %d interleaved rounds\n", pages_typeset(folder + "/article.log"),
                folder.c_str(), rounds);
    report("PDF", pdf, dvipdfmx, "dvipdfmx");
    report("SVG", svg, dvisvgm, "dvisvgm");
    const auto ours_size = std::filesystem::file_size(folder + "/ours.pdf");
    const auto peer_size = std::filesystem::file_size(folder + "/peer.pdf");
    std::printf("PDF size  dviexport %ju KB   dvipdfmx %ju KB   size ratio %.2f (goal <= 1.2)\n",
                static_cast<uintmax_t>(ours_size / 1024), static_cast<uintmax_t>(peer_size / 1024),
                static_cast<double>(ours_size) / static_cast<double>(peer_size));
    return true;
}

int main(int argc, char** argv) {
    const bool held = argc > 1 && std::strcmp(argv[1], "--held") == 0;
    if (held) --argc, ++argv;
    if (argc > 1 && std::strcmp(argv[1], "--no-figures") == 0) {
        with_figures = false;
        --argc, ++argv;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {1, 10, 150};

    char runtime[] = "/tmp/dviexport-bench-runtime-XXXXXX";
    if (!mkdtemp(runtime)) return 1;
    setenv("PELLIX_RUNTIME_DIR", runtime, 1);
    bool done = true;
    {
        StoreHolder holder;
        if (held && !holder.start()) {
            std::fprintf(stderr, "%s could not hold the store\n", LKDTOOL_PATH);
            done = false;
        }
        std::printf("The shared store: %s; %s\n", held ? "held by a running program" : "nobody holds it",
                    with_figures ? "with figures" : "without figures");
        for (int pages : sizes)
            if (done && !bench(pages, rounds)) done = false;
    }
    std::filesystem::remove_all(runtime);
    return done ? 0 : 1;
}
