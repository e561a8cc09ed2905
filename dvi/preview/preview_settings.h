// What the prolog sets of the preview's look and behaviour through the
// preview and DVI view families, kept for the process.
#pragma once

#include <cstdint>

// The SVG export's navigation bar (read by the SVG writer).
struct SvgBarProps {
    int flags = 7;  // bit 0 right edge, bit 1 bottom edge, bit 2 drawn
    int x = 60, y = 60;  // points from the anchoring edges
    int size = 30;       // the bar's height in points
    uint32_t bar_colour = 0xB0B0B0, button_colour = 0x000080;  // 0xRRGGBB
};

constexpr int SHOW_FLAGS = 15;
// Show flags the preview reads itself; the page interpreter and printing
// read the others.
enum ShowFlag {
    SHOW_FRAME_ITEMS = 0,  // also: links take the frames their "pdf" keys ask for
    SHOW_ANCHOR_MARKERS = 2,  // an icon where an anchor around nothing begins
    SHOW_ANCHOR_COLOURS = 3,
    SHOW_PAGE_CACHE = 4,
    SHOW_SOURCE_MARKERS = 5,  // an icon at each "src:" special
    SHOW_PHYSICAL_PAGES = 10,
    SHOW_LINK_COLOURS = 12,
    SHOW_POSITION_FROM_BOTTOM = 13,
};
// Flags 3, 4, 5, 6 and 11 on: source markers are shown, anchor markers not.
constexpr int SHOW_FLAGS_DEFAULT = 2168;
constexpr int PAGE_CACHE_SIZE_DEFAULT = 1000000;

struct PreviewSettings {
    int page_cache_size = PAGE_CACHE_SIZE_DEFAULT;  // pixels, in effect while the cache flag is on
    bool focus_by_click = true;
    bool always_redraw = false;  // every page draw drops the cached images first
    SvgBarProps svg_bar;
    int show_flags = SHOW_FLAGS_DEFAULT;  // bit i: flag i
    int trace_state = 0;                  // bit 0 specials, bit 2 text strings
};
extern PreviewSettings Preview_Settings;

bool Show_Flag(int index);
// Sets the flag and writes the mask back to the option "Show"; the page
// cache flag also switches the cache budget.
void Set_Show_Flag(int index, bool on);
// The flags from the option "Show" (default SHOW_FLAGS_DEFAULT).
void Load_Show_Flags();
// The page-cache budget in effect: the size value while the cache flag is
// on, else 0.
void Apply_Page_Cache_Budget();
