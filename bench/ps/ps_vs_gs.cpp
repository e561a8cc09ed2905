// Times psrun against ghostscript on the same PostScript files and prints
// the ratio. Run by hand:
//   build/bench/ps/ps_vs_gs [-r ROUNDS] [FILE...]
// Without files it runs the .ps files of this folder listed in main. The
// two programs run in turns (interleaved rounds, 5 unless told); each
// run's CPU time (user and system, on which the other work of a shared
// machine weighs little) and wall-clock time (what a user waits) are
// taken, and the least and the median of the rounds printed for both.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

struct RunTime {
    double cpu;   // seconds; negative when the run failed
    double wall;
};

RunTime run_once(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);  // the child would write the parent's pending output again
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return {-1, 0};
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0};
    return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            wall};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void report(const char* what, int rounds, const std::vector<double>& ours, const std::vector<double>& gs) {
    std::printf("  %s s, least / median of %d: psrun %.3f / %.3f, gs %.3f / %.3f, psrun/gs %.2f / %.2f\n", what,
                rounds, least(ours), median(ours), least(gs), median(gs), least(ours) / least(gs),
                median(ours) / median(gs));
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
        for (const char* name :
             {"workload.ps", "cpu_heavy.ps", "saverestore.ps", "descending_keys.ps", "random_keys.ps", "string_search.ps"})
            files.push_back(std::string(BENCH_DIR) + "/" + name);
    for (const std::string& file : files) {
        std::vector<double> ours_cpu, gs_cpu, ours_wall, gs_wall;
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            const RunTime ours = run_once({PSRUN_PATH, file});
            const RunTime gs = run_once({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", file});
            if (ours.cpu < 0 || gs.cpu < 0) {
                std::printf("%s: a run failed (psrun %s, gs %s)\n", file.c_str(), ours.cpu < 0 ? "failed" : "ok",
                            gs.cpu < 0 ? "failed" : "ok");
                failed = true;
            }
            ours_cpu.push_back(ours.cpu);
            gs_cpu.push_back(gs.cpu);
            ours_wall.push_back(ours.wall);
            gs_wall.push_back(gs.wall);
        }
        if (failed) continue;
        std::printf("%s\n", file.c_str());
        report("CPU", rounds, ours_cpu, gs_cpu);
        report("wall", rounds, ours_wall, gs_wall);
    }
    return 0;
}
