// The pages a runner will write after a snapshot, made its own in one go.
//
// A fork leaves every page of private memory shared and write-protected,
// and the first write of the runner to each then traps into the kernel
// for a copy. On the virtual machines this runs on, every such trap is
// handled through the hypervisor and costs several times the copy itself;
// TeX writes some hundreds of pages after every snapshot, the same ones
// page after page (its tables, stacks and buffers). So, right before a
// fork, the pages this process wrote since it was itself forked (those
// mapped in it alone) are noted, and the runner that goes on asks the
// kernel to copy them all at once (MADV_POPULATE_WRITE): the same copies,
// without a trap for each.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvane/preload/preload_runner.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace orvane_preload {

namespace {

constexpr uintptr_t PAGE = 4096;
constexpr size_t ENTRIES_AT_ONCE = 4096;
constexpr uint64_t PRESENT = 1ULL << 63;
constexpr uint64_t EXCLUSIVE = 1ULL << 56;

struct Run {
    uintptr_t start, end;
};

std::vector<Run>& noted()
{
    static std::vector<Run> runs;
    return runs;
}

void note_run(uintptr_t start, uintptr_t end)
{
    std::vector<Run>& runs = noted();
    if (!runs.empty() && runs.back().end == start)
        runs.back().end = end;
    else
        runs.push_back({start, end});
}

// The present pages of [start, end) mapped in this process alone.
void note_exclusive(int pagemap, uintptr_t start, uintptr_t end)
{
    uint64_t entries[ENTRIES_AT_ONCE];
    for (uintptr_t at = start; at < end;) {
        size_t count = std::min<size_t>(ENTRIES_AT_ONCE, (end - at) / PAGE);
        ssize_t bytes = pread(pagemap, entries, count * sizeof(uint64_t), static_cast<off_t>(at / PAGE * sizeof(uint64_t)));
        if (bytes <= 0)
            return;
        count = static_cast<size_t>(bytes) / sizeof(uint64_t);
        for (size_t i = 0; i < count; ++i)
            if ((entries[i] & (PRESENT | EXCLUSIVE)) == (PRESENT | EXCLUSIVE))
                note_run(at + i * PAGE, at + (i + 1) * PAGE);
        at += count * PAGE;
    }
}

}  // namespace

void Note_Written_Pages()
{
    noted().clear();
    // The job's first process wrote nearly all its memory loading the
    // format, far more than TeX writes again: its runners copy page by page.
    if (getpid() == The_Runner().leader)
        return;
    int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    FILE* maps = Real_Fopen("/proc/self/maps", "r");
    if (pagemap >= 0 && maps) {
        char line[512];
        while (std::fgets(line, sizeof line, maps)) {
            unsigned long start = 0, end = 0;
            char perms[8] = "";
            if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 && std::strcmp(perms, "rw-p") == 0)
                note_exclusive(pagemap, start, end);
        }
    }
    if (maps)
        fclose(maps);
    if (pagemap >= 0)
        close(pagemap);
}

void Own_Written_Pages()
{
    for (const Run& run : noted())
        madvise(reinterpret_cast<void*>(run.start), run.end - run.start, MADV_POPULATE_WRITE);
    noted().clear();
}

}  // namespace orvane_preload
