/*
 * Times a command by wall clock, process start included, and prints two such times with their
 * ratio.
 */
#include "bench/peer_runs/peer_runs.h"

#include <chrono>
#include <cstdio>

#include "platform/process.h"

double Bench_Best_Of(int runs, const std::vector<std::string>& argv, const std::string& folder) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    // Negative means no time yet, so zero or fewer runs also return -1.
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto r = pellix::platform::run_command(argv, std::chrono::minutes(5), options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.exit_code != 0) {
            std::fprintf(stderr, "%s failed (%d): %s\n", argv[0].c_str(), r.exit_code, r.output.c_str());
            return -1;
        }
        // Runs of 1.9, 1.7 and 1.8 s leave 1.7.
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

void Bench_Report_Against_Gs(double psrender, double gs) {
    std::printf("psrender  %8.3f s\n", psrender);
    std::printf("gs        %8.3f s\n", gs);
    // Below 1 psrender is faster: 1.5 s against 2.0 s prints 0.75.
    std::printf("ratio     %8.2f (psrender / gs)\n", psrender / gs);
}
