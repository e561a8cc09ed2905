// Stop points named by page and offset, against the paint's placements.
#include <gtest/gtest.h>

#include "dvi/preview/page_placement.h"

namespace {

// Pages 4 and 5 in one paint: stop points 0..9 on page 4, 10..14 on page 5.
const PagePlacement painted[] = {{4, 0}, {5, 10}, {0, 15}};

TEST(PagePositionTest, ToIndex) {
    struct Case {
        int page, offset;
        int result, index;
    } cases[] = {
        {4, 3, 1, 3}, {5, 0, 1, 10}, {5, 2, 1, 12},
        {5, 99, 1, 14},  // kept on its page
        {4, -5, 1, 0},   // a negative offset counts as 0
        {6, 1, 0, -7},   // not shown: the index stays
    };
    for (const Case& c : cases) {
        PagePosition p{c.page, c.offset, -7};
        EXPECT_EQ(Page_To_Slide_Pos(&p, painted, 2), c.result) << c.page << " " << c.offset;
        EXPECT_EQ(p.index, c.index) << c.page << " " << c.offset;
    }
}

TEST(PagePositionTest, ToPage) {
    struct Case {
        int index;
        int result, page, offset;
    } cases[] = {
        {0, 1, 4, 0}, {9, 1, 4, 9}, {10, 1, 5, 0}, {14, 1, 5, 4}, {15, 0, 4, 0}, {-1, 0, 4, 0},
    };
    for (const Case& c : cases) {
        PagePosition p{-1, -1, c.index};
        EXPECT_EQ(Slide_To_Page_Pos(&p, painted, 2), c.result) << c.index;
        EXPECT_EQ(p.page, c.page) << c.index;
        EXPECT_EQ(p.offset, c.offset) << c.index;
    }
    PagePosition none{-1, -1, 3};
    EXPECT_EQ(Slide_To_Page_Pos(&none, painted, 0), 0);
    EXPECT_EQ(none.page, 0);
}

}  // namespace
