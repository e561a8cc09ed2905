// Renders a path-heavy page (page.ps: curves, dashes, stars under both
// fill rules, clips and a tiling pattern) at 300 dpi with psrender and
// with ghostscript (aliased ppmraw, as the comparison tests use it) and
// prints the best of a few runs of each and their ratio.
//
//   psrender_bench [runs] [dpi]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peer_runs/peer_runs.h"
#include "build_paths.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const int dpi = argc > 2 ? std::atoi(argv[2]) : 300;
    const std::string page = PSRENDER_BENCH_PAGE;
    const std::string size = std::to_string(612 * dpi / 72) + "x" + std::to_string(792 * dpi / 72);
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const double ours = Bench_Best_Of(runs, {PSRENDER_PATH, "-r", std::to_string(dpi), "-g", size, "-o",
                                       folder + "/psrender_bench.ppm", page});
    const double gs = Bench_Best_Of(runs, {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                                     "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
                                     "-g" + size, "-sOutputFile=" + folder + "/psrender_bench_gs.ppm", page});
    if (ours < 0 || gs < 0) return 1;
    std::printf("page.ps at %d dpi (%s pixels), best of %d\n", dpi, size.c_str(), runs);
    Bench_Report_Against_Gs(ours, gs);
    return 0;
}
