// Times psrun against ghostscript on the same PostScript files and prints
// the ratio. Run by hand:
//   build/bench/ps/ps_vs_gs [FILE...]
// Without files it runs workload.ps and saverestore.ps from this folder.
// Each program runs five times; the best time counts.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

// Wall time of one run in seconds, or a negative number when it failed.
double run_once(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // the child would write the parent's pending output again
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? spent.count() : -1;
}

double best_of(const std::vector<std::string>& argv, int rounds) {
    double best = -1;
    for (int i = 0; i < rounds; ++i) {
        double t = run_once(argv);
        if (t < 0) return -1;
        if (best < 0 || t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.push_back(argv[i]);
    if (files.empty()) files = {std::string(BENCH_DIR) + "/workload.ps", std::string(BENCH_DIR) + "/saverestore.ps"};
    for (const std::string& file : files) {
        double ours = best_of({PSRUN_PATH, file}, 5);
        double gs = best_of({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", file}, 5);
        if (ours < 0 || gs < 0) {
            std::printf("%s: a run failed (psrun %s, gs %s)\n", file.c_str(), ours < 0 ? "failed" : "ok",
                        gs < 0 ? "failed" : "ok");
            continue;
        }
        std::printf("%s: psrun %.3f s, gs %.3f s, psrun/gs %.2f\n", file.c_str(), ours, gs, ours / gs);
    }
    return 0;
}
