// The pages an engine process wrote since it began as a copy of another
// one (forked from it, or restored in place to its state): those the next
// runner is to make its own at once (see preload_prefault.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace orvane_preload {

struct PageRun {
    uintptr_t start, end;
};

// Collects the runs of written pages over the ranges it is given. A page
// mapped in this process alone (present and exclusive in its pagemap) was
// written here or copied here ahead of time; one whose contents equal the
// same page of `origin`, the paused process this one began as, was only
// copied (or written back unchanged), and is left out. Without an origin
// to read (none given, or gone) every page mapped alone counts.
class WrittenPages {
public:
    // `pagemap` is this process's /proc/self/pagemap; `origin` <= 0: none.
    WrittenPages(int pagemap, pid_t origin);
    ~WrittenPages();
    WrittenPages(const WrittenPages&) = delete;
    WrittenPages& operator=(const WrittenPages&) = delete;

    // Adds the written pages of [start, end), page-aligned.
    void Add_Range(uintptr_t start, uintptr_t end);

    const std::vector<PageRun>& Runs() const { return runs_; }

private:
    void note(uintptr_t page);
    void compare_and_note(const uintptr_t* pages, size_t count);

    int pagemap_;
    pid_t origin_;
    unsigned char* scratch_ = nullptr;   // the origin's pages read for comparing
    std::vector<PageRun> runs_;
};

}  // namespace orvane_preload
