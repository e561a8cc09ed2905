// Renders a page of dvips output in 13 Type 1 fonts (page.tex, typeset
// with tex and sent through dvips -Ppdf in a temporary folder) at 150 dpi
// with psrender and with ghostscript (aliased ppmraw, as the comparison
// tests use it) and prints the best of a few runs of each and their ratio.
//
//   fonts_bench [runs] [dpi]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/peer_runs/peer_runs.h"
#include "platform/process.h"
#include "build_paths.h"

namespace {

pellix::platform::RunResult run_in(const std::string& dir, const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = dir;
    return pellix::platform::run_command(argv, std::chrono::minutes(5), options);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int dpi = argc > 2 ? std::atoi(argv[2]) : 150;
    const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string dir = tmp + "/fonts_bench";
    if (run_in(tmp, {"mkdir", "-p", dir}).exit_code != 0 ||
        run_in(dir, {"cp", FONTS_BENCH_PAGE, "page.tex"}).exit_code != 0) {
        std::fprintf(stderr, "cannot prepare %s\n", dir.c_str());
        return 1;
    }
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"tex", "-interaction=batchmode", "page.tex"},
          std::vector<std::string>{"dvips", "-q", "-Ppdf", "-o", "page.ps", "page.dvi"}}) {
        const auto r = run_in(dir, step);
        if (r.exit_code != 0) {
            std::fprintf(stderr, "%s failed: %s\n", step[0].c_str(), r.output.c_str());
            return 1;
        }
    }
    const std::string size = std::to_string(612 * dpi / 72) + "x" + std::to_string(792 * dpi / 72);
    const double ours = Bench_Best_Of(runs, {PSRENDER_PATH, "-r", std::to_string(dpi), "-g", size, "-o", "ours.ppm", "page.ps"}, dir);
    const double gs = Bench_Best_Of(runs,
                                    {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-dTextAlphaBits=1",
                                     "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi), "-g" + size, "-dFIXEDMEDIA",
                                     "-sOutputFile=gs.ppm", "page.ps"},
                                    dir);
    if (ours < 0 || gs < 0) return 1;
    std::printf("page.tex in 13 Type 1 fonts at %d dpi (%s pixels), best of %d\n", dpi, size.c_str(), runs);
    Bench_Report_Against_Gs(ours, gs);
    return 0;
}
