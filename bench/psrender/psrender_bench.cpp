// Renders a path-heavy page (page.ps: curves, dashes, stars under both
// fill rules, clips and a tiling pattern) at 300 dpi with psrender and
// with ghostscript (aliased ppmraw, as the comparison tests use it) and
// prints the best of a few runs of each and their ratio.
//
//   psrender_bench [runs] [dpi]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

// Seconds of the fastest of `runs` runs, or a negative value when a run fails.
double best_of(int runs, const std::vector<std::string>& argv) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.exit_code != 0) {
            std::fprintf(stderr, "%s failed (%d): %s\n", argv[0].c_str(), r.exit_code, r.output.c_str());
            return -1;
        }
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const int dpi = argc > 2 ? std::atoi(argv[2]) : 300;
    const std::string page = PSRENDER_BENCH_PAGE;
    const std::string size = std::to_string(612 * dpi / 72) + "x" + std::to_string(792 * dpi / 72);
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const double ours = best_of(runs, {PSRENDER_PATH, "-r", std::to_string(dpi), "-g", size, "-o",
                                       folder + "/psrender_bench.ppm", page});
    const double gs = best_of(runs, {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw",
                                     "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
                                     "-g" + size, "-sOutputFile=" + folder + "/psrender_bench_gs.ppm", page});
    if (ours < 0 || gs < 0) return 1;
    std::printf("page.ps at %d dpi (%s pixels), best of %d\n", dpi, size.c_str(), runs);
    std::printf("psrender  %8.3f s\n", ours);
    std::printf("gs        %8.3f s\n", gs);
    std::printf("ratio     %8.2f (psrender / gs)\n", ours / gs);
    return 0;
}
