// Renders every page of a 50-page article made here by latex at 100 dpi,
// with dvirender (one run per page, as the tool draws one page) and with
// dvips | gs (one dvips run, one gs run for all pages, aliased ppmraw as
// the comparison tests use it), and prints both times and their ratio.
// Missing PK fonts are made before the timing (both programs then read
// the same bitmaps).
//
//   dvirender_bench [pages] [dpi]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

pellix::platform::ProcessOptions options_in(const std::string& folder)
{
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    options.extra_env = {"PATH=" + std::string(MAKLET_DIR) + ":" + path};
    return options;
}

bool run(const std::vector<std::string>& argv, const std::string& folder)
{
    const auto r = pellix::platform::run_command(argv, std::chrono::minutes(10), options_in(folder));
    if (r.exit_code != 0)
        std::fprintf(stderr, "%s failed (%d): %s\n", argv[0].c_str(), r.exit_code, r.output.c_str());
    return r.exit_code == 0;
}

// An article of sections, paragraphs, a displayed formula and a rule on
// each page.
std::string article(int pages)
{
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog while the compositor sets lines of "
        "roman, \\emph{italic} and \\textbf{bold} type, with ligatures such as ffi and fl, "
        "figures 0123456789 and the odd $x^2+y^2=z^2$ in the text. ";
    for (int page = 1; page <= pages; ++page) {
        text += "\\section{Section " + std::to_string(page) + "}\n";
        for (int k = 0; k < 4; ++k) {
            for (int s = 0; s < 3; ++s)
                text += paragraph;
            text += "\n\n";
        }
        text += "\\begin{equation}\\int_0^1 f(x)\\,dx = \\sum_{n=1}^{\\infty} \\frac{a_n}{n^2}\\end{equation}\n";
        text += "\\noindent\\rule{\\linewidth}{0.4pt}\n\\newpage\n";
    }
    return text + "\\end{document}\n";
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 50;
    const int dpi = argc > 2 ? std::atoi(argv[2]) : 100;
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/dvirender-bench";
    run({"mkdir", "-p", folder}, "/");
    std::ofstream(folder + "/article.tex") << article(pages);
    if (!run({"latex", "-interaction=batchmode", "article.tex"}, folder))
        return 1;
    const std::string d = std::to_string(dpi);
    // Fonts made first, outside the timing.
    if (!run({DVIRENDER_PATH, "-r", d, "-o", "warm.png", "article.dvi"}, folder) ||
        !run({"dvips", "-q", "-D", d, "-o", "article.ps", "article.dvi"}, folder))
        return 1;

    auto start = std::chrono::steady_clock::now();
    for (int page = 1; page <= pages; ++page)
        if (!run({DVIRENDER_PATH, "-r", d, "-p", std::to_string(page), "-o", "page" + std::to_string(page) + ".ppm",
                  "article.dvi"},
                 folder))
            return 1;
    const double ours = seconds_since(start);

    start = std::chrono::steady_clock::now();
    if (!run({"dvips", "-q", "-D", d, "-t", "letter", "-o", "article.ps", "article.dvi"}, folder) ||
        !run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-dTextAlphaBits=1",
              "-dGraphicsAlphaBits=1", "-r" + d, "-sPAPERSIZE=letter", "-sOutputFile=gs%d.ppm", "article.ps"},
             folder))
        return 1;
    const double peer = seconds_since(start);

    std::printf("pages %d at %d dpi\ndvirender %.3f s (%.1f ms a page)\ndvips | gs %.3f s (%.1f ms a page)\n"
                "ratio %.2f\n",
                pages, dpi, ours, 1000 * ours / pages, peer, 1000 * peer / pages, ours / peer);
    return 0;
}
