// The pages a runner will write after a snapshot, made its own in one go.
//
// A fork leaves every page of private memory shared and write-protected,
// and the first write of the runner to each then traps into the kernel
// for a copy. On the virtual machines this runs on, every such trap is
// handled through the hypervisor and costs several times the copy itself;
// TeX writes some hundreds of pages after every snapshot, the same ones
// page after page (its tables, stacks and buffers). So, right before a
// fork, the pages this process wrote since it began as a copy of its
// origin are noted, and the runner that goes on asks the kernel to copy
// them all at once (MADV_POPULATE_WRITE): the same copies, without a trap
// for each.
//
// The pages mapped in this process alone are those it wrote and those it
// was given a copy of ahead at its own start; counting them all made the
// set grow along a line of forks (from some 500 pages to 1,500), every
// page TeX wrote once copied at every fork after. Those equal to the
// origin's are left out (see written_pages.h): the snapshots and the
// runner then share more of their memory, and the in-place restore of a
// keystroke has fewer pages to compare.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orvane/preload/preload_runner.h"
#include "orvane/preload/written_pages.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace orvane_preload {

namespace {

// Left in the memory of every process forked from this one.
PageHistory& history()
{
    static PageHistory pages;
    return pages;
}

}  // namespace

void Note_Written_Pages()
{
    // The job's first process wrote nearly all its memory loading the
    // format, far more than TeX writes again: its runners copy page by page.
    const Runner& runner = The_Runner();
    if (getpid() == runner.leader) {
        history() = PageHistory{};
        history().copied_known = true;
        return;
    }
    std::vector<PageRun> ranges;
    if (FILE* maps = Real_Fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, maps)) {
            unsigned long start = 0, end = 0;
            char perms[8] = "";
            if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 && std::strcmp(perms, "rw-p") == 0)
                ranges.push_back({start, end});
        }
        fclose(maps);
    }
    int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) {
        history() = PageHistory{};
        return;
    }
    PageHistory next;
    {
        WrittenPages written(pagemap, runner.origin, history());
        for (const PageRun& range : ranges)
            written.Add_Range(range.start, range.end);
        next = written.Next();
    }
    close(pagemap);
    history() = std::move(next);
}

void Own_Written_Pages()
{
    for (const PageRun& run : history().copied)
        madvise(reinterpret_cast<void*>(run.start), run.end - run.start, MADV_POPULATE_WRITE);
}

void Forget_Copied_Pages() { history().copied_known = false; }

}  // namespace orvane_preload
