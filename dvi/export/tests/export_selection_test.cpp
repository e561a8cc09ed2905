// Which pages a job takes: by place or by |\count0|, and the markers the
// SVG writer links its navigation with.
#include <gtest/gtest.h>

#include <vector>

#include "dvi/export/export_selection.h"

namespace {

// Front matter numbered i..iii (\count0 -1..-3), then 1..4.
const std::vector<int32_t> kBook = {-1, -2, -3, 1, 2, 3, 4};

struct SelectionCase {
    const char* name;
    int from, to;
    bool physical;
    std::vector<int> pages;
};

TEST(ExportSelection, PagesByPlaceOrByTeXNumber) {
    const SelectionCase cases[] = {
        {"count0 1..3 takes roman and arabic alike", 1, 3, false, {0, 1, 2, 3, 4, 5}},
        {"count0 4 only", 4, 4, false, {6}},
        {"count0 beyond the document", 9, 12, false, {}},
        {"physical 2..4", 2, 4, true, {1, 2, 3}},
        {"physical range past the end is cut", 6, 40, true, {5, 6}},
        {"physical from 0 starts at the first page", 0, 1, true, {0}},
        {"empty range", 3, 2, true, {}},
    };
    for (const SelectionCase& c : cases) {
        const ExportSelection s = Export_SelectPages(kBook, static_cast<int>(kBook.size()), c.from, c.to, c.physical);
        EXPECT_EQ(s.pages, c.pages) << c.name;
        EXPECT_EQ(s.first, c.pages.empty() ? -1 : c.pages.front()) << c.name;
        EXPECT_EQ(s.last, c.pages.empty() ? -1 : c.pages.back()) << c.name;
    }
}

TEST(ExportSelection, PagesWithoutAKnownNumberAreNeverTakenByNumber) {
    // The engine's document can list more pages than it has numbers for.
    const ExportSelection s = Export_SelectPages({1, 2}, 4, 1, 9, false);
    EXPECT_EQ(s.pages, (std::vector<int>{0, 1}));
}

TEST(ExportSelection, NextPageMarkers) {
    const int count = static_cast<int>(kBook.size());
    // By number: the next selected page, the page count after the last.
    const ExportSelection by_number = Export_SelectPages(kBook, count, 2, 3, false);
    ASSERT_EQ(by_number.pages, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Export_NextPageMarker(by_number, 0, count, false), 2);
    EXPECT_EQ(Export_NextPageMarker(by_number, 1, count, false), 4);
    EXPECT_EQ(Export_NextPageMarker(by_number, 3, count, false), count);
    // By place: the page after the one drawn.
    const ExportSelection by_place = Export_SelectPages(kBook, count, 6, 7, true);
    EXPECT_EQ(Export_NextPageMarker(by_place, 0, count, true), 6);
    EXPECT_EQ(Export_NextPageMarker(by_place, 1, count, true), 7);
}

}  // namespace
