/*
 * Ends a process together with what it started, by reading parents and groups from /proc and then
 * sending SIGKILL. The list is taken before the first signal, because a dead parent's children are
 * handed to another process and their link to it is lost. After that the group is killed as a
 * whole, then direct children and group members one by one, and the root last.
 */
#include "shell/console/process_tree.h"

#include "lokadis/lokadis.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace console {

namespace {

struct ProcessEntry {
    pid_t pid;
    pid_t parent;
    pid_t group;
    std::string name;
};

// /proc/<pid>/stat: "pid (comm) state ppid pgrp ..."; comm may hold blanks
// and parentheses, so the fields are read after its last ')'.
bool ReadEntry(pid_t pid, ProcessEntry* entry) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read)
        return false;
    const char* open = std::strchr(line, '(');
    const char* close = std::strrchr(line, ')');
    if (!open || !close || close < open)
        return false;
    char state = 0;
    int parent = 0, group = 0;
    // The text "812 (a (b) c) S 800 812" gives the name "a (b) c", state S, parent 800 and group
    // 812. A zombie is left out, since it is already dead.
    if (std::sscanf(close + 1, " %c %d %d", &state, &parent, &group) != 3 || state == 'Z')
        return false;
    *entry = ProcessEntry{pid, pid_t(parent), pid_t(group), std::string(open + 1, close)};
    return true;
}

std::vector<ProcessEntry> Snapshot() {
    std::vector<ProcessEntry> entries;
    DIR* dir = opendir("/proc");
    if (!dir)
        return entries;
    while (dirent* item = readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(item->d_name[0])))
            continue;
        ProcessEntry entry;
        // A process can end between readdir and the open; its entry then cannot be read and is
        // left out.
        if (ReadEntry(pid_t(std::atoi(item->d_name)), &entry))
            entries.push_back(entry);
    }
    closedir(dir);
    return entries;
}

}  // namespace

int TerminateProcessWithChilds(pid_t process) {
    // kill() reads zero and negative numbers as groups, so they must not get through; the caller's
    // own pid would end this program.
    if (process <= 0 || process == getpid())
        return 0;
    LKDMessage(nullptr, "INFO: TerminateProcessWithChilds ...", LKD_KIND_RUN);
    const std::vector<ProcessEntry> entries = Snapshot();
    if (entries.empty())
        return 0;
    // The group first, in one step: a shell that saw its children die would
    // otherwise end on its own before it is killed.
    kill(-process, SIGKILL);
    int killed = 0;
    for (const ProcessEntry& entry : entries) {
        if (entry.pid == process || (entry.parent != process && entry.group != process))
            continue;
        LKDMessage(nullptr, ("INFO: Killing child process: " + entry.name).c_str(), LKD_KIND_RUN);
        if (kill(entry.pid, SIGKILL) == 0)
            ++killed;
    }
    LKDMessage(nullptr, "INFO: Killing root process ...", LKD_KIND_RUN);
    kill(process, SIGKILL);
    return killed + 1;
}

}  // namespace console
