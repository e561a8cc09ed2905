// Which pages of a document an export or print job takes, and the page
// markers the SVG writer links its navigation with.
//
// Pages are chosen either by their place in the document (physical
// numbering, 1-based FromPage..ToPage) or by their TeX page number: a page
// is taken when FromPage <= |\count0| <= ToPage, so the roman-numbered
// front matter (\count0 -1, -2, ...) is reached with positive numbers, as
// a print dialog offers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ExportSelection {
    std::vector<int> pages;  // 0-based indexes in document order
    int first = -1;          // index of the first selected page, -1 when none
    int last = -1;           // index of the last selected page, -1 when none
};

ExportSelection Export_SelectPages(const std::vector<int32_t>& count0, int page_count, int from, int to,
                                   bool physical);

// The "next page" marker set before the selection's n-th page is drawn:
// physically the index after that page; by \count0 the index of the next
// selected page, or the page count when it is the last.
int Export_NextPageMarker(const ExportSelection& selection, size_t n, int page_count, bool physical);
