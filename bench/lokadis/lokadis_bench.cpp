// Looks up to 10,000 file names of the system's TeX tree (every name its
// ls-R databases list with a known extension) through LKDearch, in a fresh
// store and again from the cache, through LKDFind requests from the cache,
// and through kpsewhich, and prints the times.
//
// Then, in interleaved rounds and as CPU time (user and system, so that
// the other work of a shared machine weighs little), the program against
// the program: one `lkdtool request` process per type asking for all its
// names against one kpsewhich per type, and single lookups (a process
// each, `lkdtool find tfm NAME` against `kpsewhich NAME`), with the store
// held by this program as a running application holds it; and the burst
// again with a store nobody holds, which each lkdtool process sets up
// anew from the ls-R databases, as kpsewhich reads them. The least and
// the median of the rounds.
//
//   lokadis_bench [LIMIT] [ROUNDS]
#include "lokadis/lokadis.h"
#include "platform/process.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#include "build_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::map<std::string, std::string> kTypeOf = {
    {".tfm", "tfm"}, {".vf", "vf"},  {".pfb", "type1"}, {".enc", "enc"}, {".map", "map"}, {".sty", "tex"},
    {".cls", "tex"}, {".fd", "tex"}, {".def", "tex"},   {".clo", "tex"}, {".ldf", "tex"}, {".tex", "tex"}};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// CPU seconds of one run, its output dropped, in the runtime folder given
// (that of this process when none); negative when it could not run or was
// killed.
double cpu_of(const std::vector<std::string>& argv, const std::string& runtime_dir = "") {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        if (!runtime_dir.empty())
            setenv("PELLIX_RUNTIME_DIR", runtime_dir.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // kpsewhich's exit status counts the names it did not find.
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) >= 126)
        return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Rounds {
    const char* what;
    std::vector<double> ours, peer;
    void print() const {
        auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("%s (CPU s, least / median of %zu)\n  lkdtool   %8.3f / %8.3f\n  kpsewhich %8.3f / %8.3f\n"
                    "  ratio     %8.2f / %8.2f\n",
                    what, ours.size(), least(ours), median(ours), least(peer), median(peer),
                    least(ours) / least(peer), median(ours) / median(peer));
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::size_t limit = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string dist = trimmed(pellix::platform::run_command({"kpsewhich", "-var-value", "TEXMFDIST"}).output);
    std::map<std::string, std::set<std::string>> names;  // type -> names
    std::size_t total = 0;
    for (const std::string& database : {std::string("/var/lib/texmf/ls-R"), std::string("/usr/share/texmf/ls-R"),
                                        dist + "/ls-R"}) {
        std::ifstream in(database);
        for (std::string line; std::getline(in, line) && total < limit;) {
            std::size_t dot = line.find_last_of('.');
            if (dot == std::string::npos || line.find('/') != std::string::npos || line.back() == ':')
                continue;
            auto type = kTypeOf.find(line.substr(dot));
            if (type != kTypeOf.end() && names[type->second].insert(line).second)
                ++total;
        }
    }
    std::printf("%zu names of %zu types\n", total, names.size());

    // A store of our own, set up by the first lookup.
    char run_dir[] = "/tmp/lokadis-bench.XXXXXX";
    if (!mkdtemp(run_dir))
        return 1;
    setenv("PELLIX_RUNTIME_DIR", run_dir, 1);
    setenv("PELLIX_TEXMF_INI", (std::string(PELLIX_TEXMF_DIR) + "/TEXMF.INI").c_str(), 1);

    // Lookups are measured, not font making: a name listed but missing
    // stays missing.
    LKDFind("!NoMake");
    for (const char* pass : {"LKDearch, fresh store", "LKDearch, cached"}) {
        std::size_t found = 0;
        auto start = Clock::now();
        for (const auto& [type, list] : names)
            for (const std::string& name : list)
                found += LKDearch(type.c_str(), name.c_str()) != nullptr;
        std::printf("%-24s %8.3f s  (%zu found)\n", pass, seconds_since(start), found);
    }

    auto start = Clock::now();
    std::size_t found = 0;
    for (const auto& [type, list] : names)
        for (const std::string& name : list)
            found += LKDFind(("<" + type + ">" + name).c_str())[0] != '[';
    std::printf("%-24s %8.3f s  (%zu found)\n", "LKDFind, cached", seconds_since(start), found);

    start = Clock::now();
    found = 0;
    for (const auto& [type, list] : names) {
        std::vector<std::string> args{"kpsewhich", "-progname=latex"};
        args.insert(args.end(), list.begin(), list.end());
        std::string out = pellix::platform::run_command(args).output;
        for (char c : out)
            found += c == '\n';
    }
    std::printf("%-24s %8.3f s  (%zu found)\n", "kpsewhich", seconds_since(start), found);

    char cold_dir[] = "/tmp/lokadis-bench-cold.XXXXXX";
    if (!mkdtemp(cold_dir))
        return 1;
    Rounds burst{"every name, one process per type", {}, {}};
    Rounds cold{"every name, one process per type, a store nobody holds", {}, {}};
    Rounds single{"100 single lookups, a process each", {}, {}};
    std::vector<std::string> fonts;
    for (const std::string& name : names["tfm"])
        if (fonts.size() < 100)
            fonts.push_back(name);
    for (int round = 0; round < rounds; ++round) {
        double ours = 0, peer = 0, cold_ours = 0, cold_peer = 0;
        for (const auto& [type, list] : names) {
            std::vector<std::string> request{LKDTOOL_PATH, "request"}, kpsewhich{"kpsewhich", "-progname=latex"};
            for (const std::string& name : list) {
                request.push_back("<" + type + ">" + name);
                kpsewhich.push_back(name);
            }
            ours += cpu_of(request);
            peer += cpu_of(kpsewhich);
            cold_ours += cpu_of(request, cold_dir);
            cold_peer += cpu_of(kpsewhich);
        }
        cold.ours.push_back(cold_ours);
        cold.peer.push_back(cold_peer);
        burst.ours.push_back(ours);
        burst.peer.push_back(peer);
        ours = peer = 0;
        for (const std::string& name : fonts) {
            ours += cpu_of({LKDTOOL_PATH, "find", "tfm", name});
            peer += cpu_of({"kpsewhich", "-progname=latex", name});
        }
        single.ours.push_back(ours);
        single.peer.push_back(peer);
    }
    burst.print();
    single.print();
    cold.print();
    pellix::platform::run_command({"rm", "-rf", run_dir, cold_dir});
    return 0;
}
