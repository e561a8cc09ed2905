// Looks up to 10,000 file names of the system's TeX tree (every name its
// ls-R databases list with a known extension) through LKDearch, in a fresh
// store and again from the cache, through LKDFind requests from the cache,
// and through kpsewhich, and prints the times.
//
//   lokadis_bench [LIMIT]
#include "lokadis/lokadis.h"
#include "platform/process.h"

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

}  // namespace

int main(int argc, char** argv) {
    std::size_t limit = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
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
    setenv("PELLIX_TEXMF_INI", std::string(PELLIX_TEXMF_DIR) + "/TEXMF.INI", 1);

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
    pellix::platform::run_command({"rm", "-rf", run_dir});
    return 0;
}
