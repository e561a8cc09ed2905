#include "bench_memory.h"

#include <dirent.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The fields of /proc/PID/stat after "pid (comm) ", empty for a vanished
// process.
std::string stat_fields(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return "";
    return line.substr(line.rfind(')') + 2);
}

// pgrp from the stat fields ("state ppid pgrp ..."), -1 for a zombie or a
// vanished process.
pid_t group_of(const std::string& pid)
{
    std::istringstream fields(stat_fields(pid));
    char state = 0;
    pid_t parent = 0, group = -1;
    fields >> state >> parent >> group;
    return state == 'Z' ? -1 : group;
}

// Calls visit with each live process of the group.
template <typename Visit>
void each_of_group(pid_t group, Visit visit)
{
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    while (dirent* entry = readdir(proc)) {
        std::string pid = entry->d_name;
        if (!pid.empty() && pid[0] >= '0' && pid[0] <= '9' && group_of(pid) == group)
            visit(pid);
    }
    closedir(proc);
}

// A "Name:   123 kB" line of smaps_rollup, in kB; 0 without it.
double rollup_kb(const std::string& pid, const std::string& name)
{
    std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stod(line.substr(name.size() + 1));
    return 0;
}

}  // namespace

GroupMemory Group_Memory(pid_t group)
{
    GroupMemory memory;
    each_of_group(group, [&](const std::string& pid) {
        ++memory.processes;
        memory.pss_mb += rollup_kb(pid, "Pss") / 1024;
        memory.private_dirty_mb += rollup_kb(pid, "Private_Dirty") / 1024;
    });
    return memory;
}

double Group_Cpu_Ms(pid_t group)
{
    // Each process's own CPU clock, to the nanosecond: /proc/PID/stat counts
    // whole clock ticks, and a reopen's dozen processes lost some 100 ms
    // there, enough to make their time look like latex's.
    double ms = 0;
    each_of_group(group, [&](const std::string& pid) {
        clockid_t clock;
        timespec used{};
        if (clock_getcpuclockid(static_cast<pid_t>(std::stol(pid)), &clock) == 0 && clock_gettime(clock, &used) == 0)
            ms += static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
    });
    return ms;
}

pid_t Only_Child()
{
    std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
    pid_t pid = -1;
    list >> pid;
    return pid;
}
