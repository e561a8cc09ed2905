#include "dvi/preview/page_cache.h"

#include <cstdio>
#include <vector>

#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"

namespace {

PageCacheImageOps image_ops;
long budget = 0;
// Least recently used first.
std::vector<PageCacheEntry> entries;
// The size of the page given an entry last.
int last_width = 0, last_height = 0;

long pixels(const PageCacheEntry& e) { return static_cast<long>(e.width) * e.height; }

// Moves entry index to the most-recent end; returns its new index.
int make_recent(int index) {
    const PageCacheEntry entry = entries[static_cast<size_t>(index)];
    entries.erase(entries.begin() + index);
    entries.push_back(entry);
    return static_cast<int>(entries.size()) - 1;
}

void release(PageCacheEntry& e) {
    if (e.image && image_ops.free) image_ops.free(e.image);
    e.image = nullptr;
}

// Drops entry index and every older one, keeping the newer. An image of
// w by h among them is not freed but returned, for the new entry to draw
// on: a new image's memory is zeroed and faulted in as it is first drawn
// on, 5 to 25 ms for a page at 144 dpi (8 MB).
void* drop_from_oldest_to(int index, int w, int h) {
    void* kept = nullptr;
    for (int i = 0; i <= index; ++i) {
        PageCacheEntry& e = entries[static_cast<size_t>(i)];
        if (!kept && e.image && e.width == w && e.height == h) {
            kept = e.image;
            e.image = nullptr;
        }
        release(e);
    }
    entries.erase(entries.begin(), entries.begin() + index + 1);
    return kept;
}

}  // namespace

void PageCache_SetImageOps(const PageCacheImageOps& ops) { image_ops = ops; }

void PageCache_SetBudget(long pixels_budget) { budget = pixels_budget > 0 ? pixels_budget : 0; }
long PageCache_Budget() { return budget; }

bool PageCache_Takes(int w, int h, float zoom) {
    return budget > 0 && zoom < PAGE_CACHE_MAX_ZOOM && static_cast<long>(w) * h < budget;
}

int Find_PageCache(int page, int w, int h) {
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        const PageCacheEntry& e = entries[static_cast<size_t>(i)];
        if (e.valid && e.page == page && e.width == w && e.height == h) return make_recent(i);
    }
    return -1;
}

int Alloc_PageCache(int page, int w, int h) {
    last_width = w;
    last_height = h;
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        PageCacheEntry& e = entries[static_cast<size_t>(i)];
        if (e.valid || e.width != w || e.height != h) continue;
        e.valid = true;
        e.page = page;
        return make_recent(i);
    }
    // Room for the new image: the newest entries that fit into four
    // budgets together with it stay.
    long sum = static_cast<long>(w) * h;
    void* image = nullptr;
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        sum += pixels(entries[static_cast<size_t>(i)]);
        if (sum > 4 * budget) {
            image = drop_from_oldest_to(i, w, h);
            break;
        }
    }
    if (image) {
        entries.push_back(PageCacheEntry{true, page, w, h, image, {}, {}, {}});
        return static_cast<int>(entries.size()) - 1;
    }
    if (entries.size() >= PAGE_CACHE_ENTRIES) Squeeze_PageCache();
    char line[128];
    for (;;) {
        image = image_ops.make ? image_ops.make(w, h) : nullptr;
        if (image) {
            entries.push_back(PageCacheEntry{true, page, w, h, image, {}, {}, {}});
            std::snprintf(line, sizeof line, "%d x %d = %ld; Geom=%d x %d", w, h, static_cast<long>(w) * h, w, h);
            Preview_Post("INFO: Cretaed bitmap: ", line, LKD_KIND_PLAIN);
            return static_cast<int>(entries.size()) - 1;
        }
        std::snprintf(line, sizeof line, "%d x %d = %ld", w, h, static_cast<long>(w) * h);
        Preview_Post("WARNING: Can't allocate page cache bitmap: ", line, LKD_KIND_WARNING);
        if (entries.empty() || !Squeeze_PageCache()) return -1;
    }
}

bool PageCache_Prepare_Spare() {
    const int w = last_width, h = last_height;
    if (w <= 0 || h <= 0 || !image_ops.make || entries.size() + 1 >= PAGE_CACHE_ENTRIES) return false;
    long sum = static_cast<long>(w) * h;
    for (const PageCacheEntry& e : entries) {
        if (!e.valid && e.width == w && e.height == h) return false;
        sum += pixels(e);
    }
    if (sum > 4 * budget) return false;
    void* image = image_ops.make(w, h);
    if (!image) return false;
    if (image_ops.warm) image_ops.warm(image);
    // The oldest: room needed goes to it first, and a page of its own
    // that was drawn before and is stale is drawn on again before it.
    entries.insert(entries.begin(), PageCacheEntry{false, -1, w, h, image, {}, {}, {}});
    return true;
}

int Squeeze_PageCache() {
    Preview_Post("INFO: Page Cache squizing ...", entries.empty() ? "FAILING" : "GOING", LKD_KIND_PLAIN);
    if (entries.empty()) return 0;
    int victim = 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (!entries[static_cast<size_t>(i)].valid) {
            victim = i;
            break;
        }
    Free_PageCache_Slot(victim);
    return 1;
}

void Invalidate_PageCache(int fromPage, const char* reason) {
    char line[96];
    std::snprintf(line, sizeof line, "%s from page %d", reason ? reason : "", fromPage);
    Preview_Post("INFO: Invalidate_PageCache - ", line, LKD_KIND_PLAIN);
    for (PageCacheEntry& e : entries)
        if (fromPage <= 0 || e.page >= fromPage) e.valid = false;
}

void Free_PageCache_Slot(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    release(entries[static_cast<size_t>(index)]);
    entries.erase(entries.begin() + index);
}

void PageCache_Clear() {
    for (PageCacheEntry& e : entries) release(e);
    entries.clear();
    last_width = last_height = 0;
}

int PageCache_Count() { return static_cast<int>(entries.size()); }

void PageCache_Keep_Stops(int index, const StopPointList& list) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    PageCacheEntry& e = entries[static_cast<size_t>(index)];
    e.stops.assign(list.points.begin(), list.points.begin() + list.count);
    e.stop_files = list.files;
    e.display = list.display;
}
const PageCacheEntry& PageCache_Entry(int index) { return entries[static_cast<size_t>(index)]; }
