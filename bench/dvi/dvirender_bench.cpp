// A long LaTeX article made here (lmodern, amsmath, tables; 160 pages
// unless told), rendered whole at 100 dpi by this suite and by its peers,
// runs interleaved, the median of each printed beside the other:
//   - dvirender -p all against dvips | gs (one dvips run, one gs run);
//   - psrender -p all against gs on the article's dvips output;
//   - the first page after a fresh start (empty runtime folder and empty
//     TEXMFVAR) against the same page at the second start;
// and the peak memory of each program (the larger of dvips and gs).
// Times are CPU time (user and system, of the program and its children:
// the machine is shared), the least and the median of the rounds; the
// wall time's median is printed beside them. The pages are written as PPM
// or, with "png", as PNG by all (gs's png16m).
//
//   dvirender_bench [pages] [rounds] [dpi] [ppm|png]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

struct Run {
    double seconds = -1;  // wall time; negative when the program failed
    double cpu = 0;       // user and system time
    long peak_kb = 0;
};

// Runs a program in a folder with extra environment, its output dropped.
Run run(const std::vector<std::string>& argv, const std::string& folder, const std::vector<std::string>& env = {})
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    Run result;
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0)
        return result;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peak_kb = usage.ru_maxrss;
    result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (result.seconds < 0)
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    return result;
}

Run both(const Run& a, const Run& b)
{
    if (a.seconds < 0 || b.seconds < 0)
        return Run{};
    return Run{a.seconds + b.seconds, a.cpu + b.cpu, std::max(a.peak_kb, b.peak_kb)};
}

// An article of sections, paragraphs, a table and a displayed formula on
// each page, in Latin Modern.
std::string article(int pages)
{
    std::string text = "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n"
                       "\\usepackage{amsmath}\n\\begin{document}\n";
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog while the compositor sets lines of "
        "roman, \\emph{italic}, \\textbf{bold} and \\texttt{typewriter} type, with ligatures such as "
        "ffi and fl, figures 0123456789 and the odd $x^2+y^2=z^2$ in the text. ";
    for (int page = 1; page <= pages; ++page) {
        text += "\\section{Section " + std::to_string(page) + "}\n";
        for (int k = 0; k < 3; ++k) {
            for (int s = 0; s < 3; ++s)
                text += paragraph;
            text += "\n\n";
        }
        text += "\\begin{tabular}{|l|r|c|}\\hline Item & Count & Mark\\\\\\hline Apples & 12 & $\\alpha$\\\\"
                "Pears & 7 & $\\beta$\\\\\\hline\\end{tabular}\n";
        text += "\\begin{align}\\int_0^1 f(x)\\,dx &= \\sum_{n=1}^{\\infty} \\frac{a_n}{n^2}\\\\"
                " E &= mc^2\\end{align}\n\\newpage\n";
    }
    return text + "\\end{document}\n";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double least(const std::vector<double>& v)
{
    return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

struct Comparison {
    explicit Comparison(const char* what) : what(what) {}
    const char* what;
    std::vector<double> ours, peer, ours_cpu, peer_cpu;
    long ours_kb = 0, peer_kb = 0;
    void add(const Run& o, const Run& p)
    {
        ours.push_back(o.seconds);
        peer.push_back(p.seconds);
        ours_cpu.push_back(o.cpu);
        peer_cpu.push_back(p.cpu);
        ours_kb = std::max(ours_kb, o.peak_kb);
        peer_kb = std::max(peer_kb, p.peak_kb);
    }
    void print(const char* ours_name, const char* peer_name) const
    {
        std::printf("%s\n", what);
        std::printf("  %-12s CPU %8.3f / %8.3f s (least / median)  wall %8.3f s  peak %7ld KB\n", ours_name,
                    least(ours_cpu), median(ours_cpu), median(ours), ours_kb);
        std::printf("  %-12s CPU %8.3f / %8.3f s (least / median)  wall %8.3f s  peak %7ld KB\n", peer_name,
                    least(peer_cpu), median(peer_cpu), median(peer), peer_kb);
        std::printf("  CPU ratio %.2f / %.2f (least / median), wall ratio %.2f\n", least(ours_cpu) / least(peer_cpu),
                    median(ours_cpu) / median(peer_cpu), median(ours) / median(peer));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 160;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string d = std::to_string(argc > 3 ? std::atoi(argv[3]) : 100);
    const bool png = argc > 4 && std::string(argv[4]) == "png";
    const std::string ext = png ? ".png" : ".ppm";
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/dvirender-bench";
    std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "/fresh'";
    if (std::system(command.c_str()) != 0)
        return 1;
    std::ofstream(folder + "/article.tex") << article(pages);
    if (run({"latex", "-interaction=batchmode", "article.tex"}, folder).seconds < 0 ||
        run({"dvips", "-q", "-D", d, "-t", "letter", "-o", "article.ps", "article.dvi"}, folder).seconds < 0)
        return 1;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const std::vector<std::string> maklet = {"PATH=" + std::string(MAKLET_DIR) + ":" + path};
    // Whatever the document needs made is made outside the timing.
    if (run({DVIRENDER_PATH, "-r", d, "-o", "warm.ppm", "article.dvi"}, folder, maklet).seconds < 0)
        return 1;

    Comparison dvi{"dvirender -p all, against dvips | gs"};
    Comparison ps{"psrender -p all on the dvips output, against gs"};
    Comparison fresh{"first page after a fresh start, against the second start"};
    const std::vector<std::string> gs = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", png ? "-sDEVICE=png16m" : "-sDEVICE=ppmraw",
                                         "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + d,
                                         "-sPAPERSIZE=letter", "-sOutputFile=gs%d" + ext, "article.ps"};
    for (int round = 0; round < rounds; ++round) {
        const Run ours = run({DVIRENDER_PATH, "-r", d, "-p", "all", "-o", "dvi%d" + ext, "article.dvi"}, folder, maklet);
        const Run peer = both(run({"dvips", "-q", "-D", d, "-t", "letter", "-o", "again.ps", "article.dvi"}, folder),
                              run(gs, folder));
        dvi.add(ours, peer);
        const Run ours_ps = run({PSRENDER_PATH, "-r", d, "-p", "all", "-o", "ps%d" + ext, "article.ps"}, folder);
        ps.add(ours_ps, run(gs, folder));

        // A fresh runtime folder (the shared store starts empty, as after
        // a reboot) and an empty TEXMFVAR; then the same again.
        const std::string runtime = folder + "/fresh/run" + std::to_string(round);
        command = "mkdir -p '" + runtime + "/xdg' '" + runtime + "/var' && chmod 700 '" + runtime + "/xdg'";
        if (std::system(command.c_str()) != 0)
            return 1;
        std::vector<std::string> env = maklet;
        env.push_back("XDG_RUNTIME_DIR=" + runtime + "/xdg");
        env.push_back("PELLIX_RUNTIME_DIR=" + runtime + "/xdg/pellix");
        env.push_back("TEXMFVAR=" + runtime + "/var");
        const Run first = run({DVIRENDER_PATH, "-r", d, "-o", "first.ppm", "article.dvi"}, folder, env);
        const Run second = run({DVIRENDER_PATH, "-r", d, "-o", "second.ppm", "article.dvi"}, folder, env);
        fresh.add(first, second);
    }
    std::printf("%d pages at %s dpi as %s, %d interleaved rounds\n", pages, d.c_str(), png ? "PNG" : "PPM", rounds);
    dvi.print("dvirender", "dvips | gs");
    ps.print("psrender", "gs");
    fresh.print("first start", "second start");
    return 0;
}
