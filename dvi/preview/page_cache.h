// The page cache: rendered page images of the preview, so that a repaint
// or a scroll copies a page instead of interpreting it again. Entries are
// kept from least to most recently used, reused by size, and their pixels
// in all are bounded by four times the budget in effect.
//
// The images themselves are the window toolkit's; the cache makes and
// frees them through the procedures it is given, so its bookkeeping works
// (and is tested) without a display.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dvi/stop_points.h"

constexpr int PAGE_CACHE_ENTRIES = 31;
// At this zoom and above pages are drawn directly: their images would be
// large and rarely shown twice.
constexpr float PAGE_CACHE_MAX_ZOOM = 4.0f;

struct PageCacheImageOps {
    // A new image of w x h pixels, or none when it cannot be made.
    void* (*make)(int w, int h) = nullptr;
    void (*free)(void* image) = nullptr;
    // Touches all of a new image's memory (optional), so that the page
    // drawn on it first does not wait for the system to provide it.
    void (*warm)(void* image) = nullptr;
};
void PageCache_SetImageOps(const PageCacheImageOps& ops);

struct PageCacheEntry {
    bool valid = false;  // the image shows the page as it is now
    int page = 0;
    int width = 0, height = 0;
    void* image = nullptr;  // owned by the entry
    // The page's stop points in page-image pixels, and the file names of
    // their specials.
    std::vector<StopPoint> stops;
    std::vector<std::pair<uint32_t, std::string>> stop_files;
    // Its anchors and links, in page-image pixels.
    std::vector<DisplayItem> display;
};

// The budget in pixels; 0 turns the cache off.
void PageCache_SetBudget(long budget);
long PageCache_Budget();
// Whether a page of w x h pixels at zoom goes through the cache: only
// below the budget and below PAGE_CACHE_MAX_ZOOM.
bool PageCache_Takes(int w, int h, float zoom);

// A valid entry of that page and size, made the most recent: its index,
// or -1.
int Find_PageCache(int page, int w, int h);
// An entry for the page, made the most recent and valid: an invalid one
// of the same size when there is one, else a new image (dropping old
// entries for room). -1 when no image can be made.
int Alloc_PageCache(int page, int w, int h);
// While the program is idle: one image of the size of the page given an
// entry last, made and warmed, for the next page not drawn yet to draw on
// (a page at 144 dpi is 8 MB, which the system provides page by page as
// it is first drawn on: some 10 ms of the first key that shows a new
// page). Only where it fits without dropping a page; true when one was
// made.
bool PageCache_Prepare_Spare();
// Drops the least recently used invalid entry, or the least recently used
// one when all are valid: 1, or 0 on an empty cache.
int Squeeze_PageCache();
// Entries of pages from fromPage on (all for fromPage <= 0) are invalid.
void Invalidate_PageCache(int fromPage, const char* reason);
// Releases the image of entry index and removes the entry.
void Free_PageCache_Slot(int index);
// Drops every entry, and with them the size a spare would have.
void PageCache_Clear();

int PageCache_Count();
const PageCacheEntry& PageCache_Entry(int index);
// Keeps a copy of the list's stop points and display items with entry
// index.
void PageCache_Keep_Stops(int index, const StopPointList& list);
