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
using PageRuns = std::vector<PageRun>;   // in address order, apart

// What a process knows of its pages from the process it was forked from,
// which left it in its memory.
struct PageHistory {
    bool copied_known = false;   // `copied` holds the pages copied ahead at this process's start
    PageRuns copied;
    PageRuns left_out;    // found unchanged at a fork of its line, and not copied
    PageRuns rewritten;   // left out once and written after: copied even when found unchanged
};

// Chooses the pages the next runner copies ahead, over the ranges it is
// given. A page mapped in this process alone (present and exclusive in its
// pagemap) was written here or copied here ahead of time:
//   - one not copied ahead was written;
//   - one copied ahead was written unless its contents equal those of the
//     same page of `origin`, the paused process this one began as;
//   - one found unchanged though TeX writes it (left out at a fork of the
//     line, and written after) is copied all the same: TeX writes some
//     pages at every page and leaves them as they were at its boundaries.
// Without an origin to read (none given, or gone) every page mapped alone
// counts; without a known history every one is compared.
class WrittenPages {
public:
    // `pagemap` is this process's /proc/self/pagemap; `origin` <= 0: none.
    WrittenPages(int pagemap, pid_t origin, const PageHistory& history);
    ~WrittenPages();
    WrittenPages(const WrittenPages&) = delete;
    WrittenPages& operator=(const WrittenPages&) = delete;

    // Adds the pages of [start, end), page-aligned; ranges in address order.
    void Add_Range(uintptr_t start, uintptr_t end);

    // The history of a process forked now: `copied` is what it is to copy.
    PageHistory Next() const;

private:
    void compare(const uintptr_t* pages, size_t count);

    int pagemap_;
    pid_t origin_;
    const PageHistory& history_;
    size_t copied_at_ = 0, left_out_at_ = 0, rewritten_at_ = 0;   // cursors into the history's runs
    unsigned char* scratch_ = nullptr;   // the origin's pages read for comparing
    std::vector<uintptr_t> written_, left_out_, rewritten_;
};

}  // namespace orvane_preload
