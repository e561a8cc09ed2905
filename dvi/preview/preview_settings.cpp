/*
 * Reads and changes the show flags, a bit mask in Preview_Settings, and keeps what depends on them
 * in step: the option "Show", the kept page images and the page cache's budget.
 */
#include "dvi/preview/preview_settings.h"

#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_state.h"

PreviewSettings Preview_Settings;

bool Show_Flag(int index) {
    return index >= 0 && index < SHOW_FLAGS && (Preview_Settings.show_flags >> index & 1) != 0;
}

void Set_Show_Flag(int index, bool on) {
    if (index < 0 || index >= SHOW_FLAGS) return;
    // The kept page images and their links show how anchors looked and
    // which markers were on when they were drawn.
    const bool drawn_with_pages = index == SHOW_ANCHOR_COLOURS || index == SHOW_LINK_COLOURS ||
                                  index == SHOW_ANCHOR_MARKERS || index == SHOW_SOURCE_MARKERS;
    // The comparison has to come before the mask changes; setting a flag to the value it already
    // has keeps the images.
    if (drawn_with_pages && Show_Flag(index) != on)
        Invalidate_PageCache(0, "dvi.setflag");
    if (on)
        Preview_Settings.show_flags |= 1 << index;
    else
        Preview_Settings.show_flags &= ~(1 << index);
    if (Preview.shell.write_option) Preview.shell.write_option("Show", Preview_Settings.show_flags);
    if (index == SHOW_PAGE_CACHE) Apply_Page_Cache_Budget();
}

void Load_Show_Flags() {
    Preview_Settings.show_flags =
        Preview.shell.read_option ? Preview.shell.read_option("Show", SHOW_FLAGS_DEFAULT) : SHOW_FLAGS_DEFAULT;
    // Comes after the mask is loaded, since the budget depends on the cache flag in it.
    Apply_Page_Cache_Budget();
}

void Apply_Page_Cache_Budget() {
    PageCache_SetBudget(Show_Flag(SHOW_PAGE_CACHE) ? Preview_Settings.page_cache_size : 0);
}
