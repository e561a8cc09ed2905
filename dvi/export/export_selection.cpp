/*
 * Turns a page range into 0-based document indexes and gives the marker that goes with each
 * selected page. The caller selects once, then asks for the marker of each position in the
 * selection.
 */
#include "dvi/export/export_selection.h"

#include <algorithm>
#include <cstdlib>

ExportSelection Export_SelectPages(const std::vector<int32_t>& count0, int page_count, int from, int to,
                                   bool physical) {
    ExportSelection s;
    if (physical) {
        // A range that reaches past the document takes what the document has.
        const int first = std::max(from, 1), last = std::min(to, page_count);
        for (int i = first; i <= last; ++i) s.pages.push_back(i - 1);
    } else {
        const int known = std::min(page_count, static_cast<int>(count0.size()));
        for (int i = 0; i < known; ++i) {
            // Widened to 64 bits first, since the absolute value of the smallest int32_t does not
            // fit in 32.
            const int64_t number = std::llabs(static_cast<int64_t>(count0[static_cast<size_t>(i)]));
            if (from <= number && number <= to) s.pages.push_back(i);
        }
    }
    if (!s.pages.empty()) {
        s.first = s.pages.front();
        s.last = s.pages.back();
    }
    return s;
}

int Export_NextPageMarker(const ExportSelection& selection, size_t n, int page_count, bool physical) {
    if (n >= selection.pages.size()) return page_count;
    // Index 4 gives 5 whether or not that page is selected.
    if (physical) return selection.pages[n] + 1;
    return n + 1 < selection.pages.size() ? selection.pages[n + 1] : page_count;
}
