// Times psrun against ghostscript on the same PostScript files and prints
// the ratio. Run by hand:
//   build/bench/ps/ps_vs_gs [-r ROUNDS] [FILE...]
// Without files it runs workload.ps, cpu_heavy.ps, saverestore.ps and
// descending_keys.ps from this folder. The two programs run in turns (interleaved rounds, 5
// unless told), and the times are CPU time (user and system), so that the
// other work of a shared machine weighs little; the least and the median
// of the rounds are printed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

// CPU seconds of one run, or a negative number when it failed.
double run_once(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // the child would write the parent's pending output again
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-r" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else files.push_back(argv[i]);
    }
    if (files.empty())
        for (const char* name : {"workload.ps", "cpu_heavy.ps", "saverestore.ps", "descending_keys.ps"})
            files.push_back(std::string(BENCH_DIR) + "/" + name);
    for (const std::string& file : files) {
        std::vector<double> ours, gs;
        for (int round = 0; round < rounds; ++round) {
            ours.push_back(run_once({PSRUN_PATH, file}));
            gs.push_back(run_once({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", file}));
            if (ours.back() < 0 || gs.back() < 0) break;
        }
        if (ours.back() < 0 || gs.back() < 0) {
            std::printf("%s: a run failed (psrun %s, gs %s)\n", file.c_str(), ours.back() < 0 ? "failed" : "ok",
                        gs.back() < 0 ? "failed" : "ok");
            continue;
        }
        const double ours_least = *std::min_element(ours.begin(), ours.end());
        const double gs_least = *std::min_element(gs.begin(), gs.end());
        std::printf("%s (CPU s, least / median of %d): psrun %.3f / %.3f, gs %.3f / %.3f, psrun/gs %.2f / %.2f\n",
                    file.c_str(), rounds, ours_least, median(ours), gs_least, median(gs), ours_least / gs_least,
                    median(ours) / median(gs));
    }
    return 0;
}
