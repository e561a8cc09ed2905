// Restoring the paused runner in place to the state of one of the job's
// snapshots, instead of forking a new runner from the snapshot.
//
// Every write to a page that a fork left shared costs a page fault, and on
// a virtual machine that traps each fault (as the development and CI
// machines do) a fault costs 0.1 to 0.3 ms: a runner freshly forked from a
// snapshot spends most of an edit's time in them. The runner that typeset
// the previous keystroke already owns the pages TeX writes while it
// typesets the paragraph being typed; copying the snapshot's memory into
// those pages (only where they differ) gives the snapshot's state without
// a single new mapping, and TeX goes on at full speed.
//
// The copy needs the same memory layout in both processes (they come from
// one engine process: only the break of the heap moves), the same open
// files at the same positions (files are read into memory, so there are
// none in practice), and the snapshot's stack and registers: the snapshot
// waits inside Take_Snapshot, whose setjmp point the runner jumps to after
// the copy, from a stack of its own that the copy leaves alone.
#undef _FORTIFY_SOURCE   // the jump goes from a private stack to the main one

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "orvane/preload/preload_runner.h"

namespace orvane_preload {

namespace {

constexpr size_t MAX_RANGES = 1024;
constexpr size_t BATCH_PAGES = 16;     // pages read from the snapshot at once
constexpr size_t MAP_PAGES = 4096;     // page table entries read at once
constexpr size_t STACK_BYTES = 256 * 1024;
constexpr size_t PAGE = 4096;

// A range of the snapshot's private writable memory to copy.
struct Range {
    uintptr_t start, end;
    bool anonymous;   // pages the snapshot never touched hold zeros
};

// What the copy needs, kept where the copy does not write: an area mapped
// before the first fork, at the same address in every process of the job,
// whose contents are each process's own.
struct Plan {
    pid_t snapshot = -1;
    int channel = -1;
    int snapshot_pagemap = -1, own_pagemap = -1;
    uintptr_t heap_start = 0, heap_end = 0;   // the snapshot's break; 0: no heap
    size_t range_count = 0;
    Range ranges[MAX_RANGES];
    ucontext_t context;
    uint64_t theirs[MAP_PAGES], own[MAP_PAGES];   // page table entries
    alignas(PAGE) unsigned char scratch[BATCH_PAGES * PAGE];
    alignas(16) unsigned char stack[STACK_BYTES];
};

Plan* the_plan = nullptr;
// Set in every process right before a snapshot forks; in the snapshot's
// memory it is the point that snapshot waits behind.
jmp_buf snapshot_point;

struct Mapping {
    uintptr_t start = 0, end = 0;
    std::string perms, name;
    unsigned long inode = 0;
};

std::vector<Mapping> read_maps(const std::string& path)
{
    std::vector<Mapping> maps;
    FILE* file = Real_Fopen(path.c_str(), "r");
    if (!file)
        return maps;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        Mapping mapping;
        char perms[8] = "";
        unsigned long start = 0, end = 0, offset = 0, inode = 0;
        char device[16] = "";
        int consumed = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %15s %lu %n", &start, &end, perms, &offset, device, &inode, &consumed) < 6)
            continue;
        mapping.start = start;
        mapping.end = end;
        mapping.perms = perms;
        mapping.inode = inode;
        mapping.name = line + consumed;
        while (!mapping.name.empty() && (mapping.name.back() == '\n' || mapping.name.back() == ' '))
            mapping.name.pop_back();
        maps.push_back(mapping);
    }
    fclose(file);
    return maps;
}

bool is_plan_area(const Mapping& mapping)
{
    auto plan = reinterpret_cast<uintptr_t>(the_plan);
    return plan >= mapping.start && plan < mapping.end;
}

// The same layout but for the heap's end; fills the plan's ranges.
bool plan_ranges(const std::vector<Mapping>& snapshot, const std::vector<Mapping>& own, Plan* plan)
{
    auto skip = [](const Mapping& m) { return m.name == "[heap]" || is_plan_area(m); };
    std::vector<const Mapping*> a, b;
    for (const auto& m : snapshot)
        if (!skip(m))
            a.push_back(&m);
    for (const auto& m : own)
        if (!skip(m))
            b.push_back(&m);
    if (a.size() != b.size())
        return false;
    plan->range_count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->start != b[i]->start || a[i]->end != b[i]->end || a[i]->perms != b[i]->perms)
            return false;
        if (a[i]->perms != "rw-p")
            continue;
        if (plan->range_count == MAX_RANGES)
            return false;
        plan->ranges[plan->range_count++] = {a[i]->start, a[i]->end, a[i]->inode == 0};
    }
    // The heap may be several mappings (a fork leaves the part it shared
    // apart from the part grown since): from the first one's start to the
    // last one's end.
    auto heap_of = [](const std::vector<Mapping>& maps, uintptr_t* start, uintptr_t* end) {
        *start = *end = 0;
        for (const auto& m : maps)
            if (m.name == "[heap]") {
                if (*start == 0)
                    *start = m.start;
                *end = m.end;
            }
    };
    uintptr_t own_start = 0, own_end = 0;
    heap_of(snapshot, &plan->heap_start, &plan->heap_end);
    heap_of(own, &own_start, &own_end);
    if (plan->heap_start != own_start)
        return false;
    if (plan->heap_start != 0) {
        if (plan->range_count == MAX_RANGES)
            return false;
        plan->ranges[plan->range_count++] = {plan->heap_start, plan->heap_end, true};
    }
    return true;
}

long file_position(pid_t pid, const std::string& fd)
{
    FILE* info = Real_Fopen(("/proc/" + std::to_string(pid) + "/fdinfo/" + fd).c_str(), "r");
    if (!info)
        return -1;
    long position = -1;
    char line[256];
    while (std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "pos: %ld", &position) == 1)
            break;
    fclose(info);
    return position;
}

std::vector<std::string> open_descriptors(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' && !(folder == "/proc/self/fd" && std::atoi(entry->d_name) == own))
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// Every descriptor but the sockets (the engine's own are the channels of
// this library) names the same file in both, at the same position.
bool same_files(pid_t pid)
{
    std::string theirs = "/proc/" + std::to_string(pid) + "/fd/";
    auto check = [&](const std::string& fd, bool from_own) {
        struct stat a{}, b{};
        bool have_own = stat(("/proc/self/fd/" + fd).c_str(), &a) == 0;
        bool have_theirs = stat((theirs + fd).c_str(), &b) == 0;
        if ((from_own && have_own && S_ISSOCK(a.st_mode)) || (!from_own && have_theirs && S_ISSOCK(b.st_mode)))
            return true;
        if (!have_own || !have_theirs || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
            return false;
        return !S_ISREG(a.st_mode) || lseek(std::atoi(fd.c_str()), 0, SEEK_CUR) == file_position(pid, fd);
    };
    for (const auto& fd : open_descriptors("/proc/self/fd"))
        if (!check(fd, true))
            return false;
    for (const auto& fd : open_descriptors(theirs))
        if (!check(fd, false))
            return false;
    return true;
}

bool present(uint64_t entry) { return (entry >> 62) != 0; }   // in memory or swapped
uint64_t frame(uint64_t entry) { return (entry >> 62) == 2 ? entry & ((1ULL << 55) - 1) : 0; }

bool all_zero(const unsigned char* page)
{
    static const unsigned char zeros[PAGE] = {};
    return std::memcmp(page, zeros, PAGE) == 0;
}

// Reads the snapshot's pages at `remote` and writes those that differ
// into this process's; false when the snapshot could not be read.
bool copy_pages(Plan* plan, iovec* remote, size_t count)
{
    iovec local{plan->scratch, count * PAGE};
    if (process_vm_readv(plan->snapshot, &local, 1, remote, count, 0) != static_cast<ssize_t>(count * PAGE))
        return false;
    for (size_t n = 0; n < count; ++n) {
        auto* page = static_cast<unsigned char*>(remote[n].iov_base);
        const unsigned char* copy = plan->scratch + n * PAGE;
        if (std::memcmp(page, copy, PAGE) != 0)
            std::memcpy(page, copy, PAGE);
    }
    return true;
}

// Copies the pages of `range` from `at` on, at most MAP_PAGES of them, that
// differ from the snapshot's; false when the snapshot could not be read.
bool copy_run(Plan* plan, const Range& range, uintptr_t at, size_t pages)
{
    off_t entry = static_cast<off_t>(at / PAGE * sizeof(uint64_t));
    size_t bytes = pages * sizeof(uint64_t);
    if (pread(plan->snapshot_pagemap, plan->theirs, bytes, entry) != static_cast<ssize_t>(bytes) ||
        pread(plan->own_pagemap, plan->own, bytes, entry) != static_cast<ssize_t>(bytes))
        return false;
    iovec remote[BATCH_PAGES];
    size_t count = 0;
    for (size_t i = 0; i < pages; ++i) {
        uint64_t theirs = plan->theirs[i], own = plan->own[i];
        auto* page = reinterpret_cast<unsigned char*>(at + i * PAGE);
        if (frame(theirs) != 0 && frame(theirs) == frame(own))
            continue;   // the very same page, still shared
        if (range.anonymous && !present(theirs)) {
            // Never touched there: zeros.
            if (present(own) && !all_zero(page))
                std::memset(page, 0, PAGE);
            continue;
        }
        remote[count++] = {page, PAGE};
        if (count == BATCH_PAGES) {
            if (!copy_pages(plan, remote, count))
                return false;
            count = 0;
        }
    }
    return count == 0 || copy_pages(plan, remote, count);
}


// Runs on the plan's stack: nothing here may use the heap or any state the
// copy overwrites. Jumps into the snapshot's state or ends the process.
void copy_and_jump()
{
    Plan* plan = the_plan;
    if (plan->heap_end != 0 && static_cast<uintptr_t>(syscall(SYS_brk, plan->heap_end)) != plan->heap_end)
        Leave(1);
    for (size_t r = 0; r < plan->range_count; ++r) {
        const Range range = plan->ranges[r];
        for (uintptr_t at = range.start; at < range.end; at += MAP_PAGES * PAGE) {
            size_t pages = std::min<size_t>(MAP_PAGES, (range.end - at) / PAGE);
            if (!copy_run(plan, range, at, pages))
                Leave(1);   // half copied: this process is no runner any more
        }
    }
    close(plan->snapshot_pagemap);
    close(plan->own_pagemap);
    longjmp(snapshot_point, 1);
}

}  // namespace

void Restore_Prepare()
{
    // Inaccessible pages on both sides keep the area a mapping of its own,
    // never merged with a neighbour whose contents must be copied.
    size_t size = (sizeof(Plan) + PAGE - 1) / PAGE * PAGE;
    void* area = mmap(nullptr, size + 2 * PAGE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return;
    auto* inside = static_cast<unsigned char*>(area) + PAGE;
    if (mprotect(inside, size, PROT_READ | PROT_WRITE) == 0)
        the_plan = new (inside) Plan;
}

jmp_buf& Snapshot_Point() { return snapshot_point; }

void Restore_Into(pid_t snapshot)
{
    Plan* plan = the_plan;
    if (!plan || PAGE != static_cast<size_t>(sysconf(_SC_PAGESIZE)))
        return;
    std::string proc = "/proc/" + std::to_string(snapshot);
    if (!plan_ranges(read_maps(proc + "/maps"), read_maps("/proc/self/maps"), plan) || !same_files(snapshot))
        return;
    plan->snapshot_pagemap = open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    plan->own_pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (plan->snapshot_pagemap < 0 || plan->own_pagemap < 0) {
        close(plan->snapshot_pagemap);
        close(plan->own_pagemap);
        return;
    }
    plan->snapshot = snapshot;
    plan->channel = The_Runner().channel;
    getcontext(&plan->context);
    plan->context.uc_stack.ss_sp = plan->stack;
    plan->context.uc_stack.ss_size = sizeof plan->stack;
    plan->context.uc_link = nullptr;
    makecontext(&plan->context, copy_and_jump, 0);
    setcontext(&plan->context);
    Leave(1);   // setcontext does not come back
}

void Finish_Restore()
{
    Runner& runner = The_Runner();
    Plan* plan = the_plan;
    runner.channel = plan->channel;
    runner.origin = plan->snapshot;
    Forget_Copied_Pages();
}

}  // namespace orvane_preload
