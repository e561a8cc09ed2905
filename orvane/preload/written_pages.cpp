/*
 * Sorts the pages mapped in this process alone into those it wrote and those still equal to the
 * origin's, and builds the next process's history from them. Add_Range settles what it can from
 * the page map and the history, and passes the rest in batches to compare, which reads the same
 * addresses in the origin. Next turns the collected pages into runs, so it belongs after the last
 * range. The cursors into the history only move forward, hence the ascending order of ranges.
 */
#include "orvane/preload/written_pages.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane_preload {

namespace {

constexpr uintptr_t PAGE = 4096;
constexpr size_t ENTRIES_AT_ONCE = 4096;
// Pages read from the origin at once. The buffer is mapped afresh for each
// choice and filled in one go: the process's own buffers are shared with
// its snapshot after a fork, and writing them would cost a fault per page.
constexpr size_t BATCH_PAGES = 64;
constexpr uint64_t PRESENT = 1ULL << 63;
constexpr uint64_t EXCLUSIVE = 1ULL << 56;

// Whether `runs` holds `page`; `at` moves on with pages asked in address order.
bool holds(const PageRuns& runs, size_t* at, uintptr_t page)
{
    // Ends are exclusive: with runs [0x1000,0x3000) and [0x5000,0x6000), page 0x3000 steps past
    // the first and is not in the second. The cursor never goes back, so a lower page asked later
    // would be missed.
    while (*at < runs.size() && runs[*at].end <= page)
        ++*at;
    return *at < runs.size() && runs[*at].start <= page;
}

// Needs distinct pages, in any order: a page given twice would open a second run over itself.
// Pages 0x5000, 0x1000 and 0x2000 give [0x1000,0x3000) and [0x5000,0x6000).
PageRuns runs_of(std::vector<uintptr_t> pages)
{
    std::sort(pages.begin(), pages.end());
    PageRuns runs;
    for (uintptr_t page : pages) {
        if (!runs.empty() && runs.back().end == page)
            runs.back().end = page + PAGE;
        else
            runs.push_back({page, page + PAGE});
    }
    return runs;
}

PageRuns joined(const PageRuns& a, const PageRuns& b)
{
    std::vector<uintptr_t> pages;
    for (const PageRuns* runs : {&a, &b})
        for (const PageRun& run : *runs)
            for (uintptr_t page = run.start; page < run.end; page += PAGE)
                pages.push_back(page);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return runs_of(std::move(pages));
}

}  // namespace

// The history is kept by reference and must outlive this object, since Next reads it too.
WrittenPages::WrittenPages(int pagemap, pid_t origin, const PageHistory& history)
    : pagemap_(pagemap), origin_(origin), history_(history)
{
    if (origin_ <= 0)
        return;
    void* area = mmap(nullptr, BATCH_PAGES * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (area == MAP_FAILED)
        origin_ = -1;
    else
        scratch_ = static_cast<unsigned char*>(area);
}

WrittenPages::~WrittenPages()
{
    if (scratch_)
        munmap(scratch_, BATCH_PAGES * PAGE);
}

void WrittenPages::compare(const uintptr_t* pages, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (origin_ <= 0) {
            for (; done < count; ++done)
                written_.push_back(pages[done]);
            return;
        }
        // Neighbouring pages are read as one piece.
        iovec remote[BATCH_PAGES];
        size_t asked = std::min(count - done, BATCH_PAGES), pieces = 0;
        for (size_t i = 0; i < asked; ++i) {
            auto* page = reinterpret_cast<unsigned char*>(pages[done + i]);
            if (pieces > 0 && static_cast<unsigned char*>(remote[pieces - 1].iov_base) + remote[pieces - 1].iov_len == page)
                remote[pieces - 1].iov_len += PAGE;
            else
                remote[pieces++] = {page, PAGE};
        }
        // The pieces land back to back, so page i of the batch is at scratch_ + i * PAGE whatever
        // gaps lie between the addresses.
        iovec local{scratch_, asked * PAGE};
        ssize_t got = process_vm_readv(origin_, &local, 1, remote, pieces, 0);
        if (got < 0 && errno != EFAULT) {
            origin_ = -1;   // gone, or not ours to read: every page counts
            continue;
        }
        // If 10 of 64 pages arrive, those are compared, the eleventh counts as written and the
        // next round starts at the twelfth. On EFAULT read is 0, so the round still moves on by
        // one page.
        size_t read = got < 0 ? 0 : static_cast<size_t>(got) / PAGE;
        for (size_t i = 0; i < read; ++i) {
            const uintptr_t page = pages[done + i];
            if (std::memcmp(reinterpret_cast<const void*>(page), scratch_ + i * PAGE, PAGE) != 0)
                written_.push_back(page);
            else
                left_out_.push_back(page);
        }
        done += read;
        if (read < asked)
            written_.push_back(pages[done++]);   // the origin has no such page: new here
    }
}

void WrittenPages::Add_Range(uintptr_t start, uintptr_t end)
{
    uint64_t entries[ENTRIES_AT_ONCE];
    uintptr_t candidates[BATCH_PAGES];
    size_t count = 0;
    for (uintptr_t at = start; at < end;) {
        size_t asked = std::min<size_t>(ENTRIES_AT_ONCE, (end - at) / PAGE);
        // The page map has one 8-byte entry per page: address 0x10000 is page 16, at offset 128.
        ssize_t bytes = pread(pagemap_, entries, asked * sizeof(uint64_t), static_cast<off_t>(at / PAGE * sizeof(uint64_t)));
        if (bytes <= 0)
            break;
        size_t got = static_cast<size_t>(bytes) / sizeof(uint64_t);
        for (size_t i = 0; i < got; ++i) {
            if ((entries[i] & (PRESENT | EXCLUSIVE)) != (PRESENT | EXCLUSIVE))
                continue;
            const uintptr_t page = at + i * PAGE;
            const bool rewritten = holds(history_.rewritten, &rewritten_at_, page);
            if (history_.copied_known && !holds(history_.copied, &copied_at_, page)) {
                // Not copied ahead: written here.
                written_.push_back(page);
                if (holds(history_.left_out, &left_out_at_, page) && !rewritten)
                    rewritten_.push_back(page);
                continue;
            }
            if (rewritten) {
                written_.push_back(page);
                continue;
            }
            candidates[count++] = page;
            if (count == BATCH_PAGES) {
                compare(candidates, count);
                count = 0;
            }
        }
        at += got * PAGE;
    }
    compare(candidates, count);
}

// A page found equal to the origin's goes to left_out and not to copied. If the next process
// writes it, Add_Range finds it outside copied and adds it to rewritten; from then on it is copied
// without comparing.
PageHistory WrittenPages::Next() const
{
    PageHistory next;
    next.copied_known = true;
    next.copied = runs_of(written_);
    next.left_out = joined(history_.left_out, runs_of(left_out_));
    next.rewritten = rewritten_.empty() ? history_.rewritten : joined(history_.rewritten, runs_of(rewritten_));
    return next;
}

}  // namespace orvane_preload
