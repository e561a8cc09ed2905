// The page cache's bookkeeping, with counted stand-in images: which pages
// go through it, what a hit and a miss do, which entry goes when room is
// needed, and what invalidation keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dvi/preview/page_cache.h"

namespace {

struct Images {
    int made = 0;
    int freed = 0;
    bool refuse = false;  // the toolkit cannot make an image
};
Images images;
int image_token;  // any address will do for an image

class PageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        images = Images{};
        PageCache_SetImageOps(PageCacheImageOps{
            [](int, int) -> void* {
                if (images.refuse) return nullptr;
                ++images.made;
                return &image_token;
            },
            [](void*) { ++images.freed; }});
        PageCache_SetBudget(1000000);
    }
    void TearDown() override { PageCache_Clear(); }

    // Fills the cache with pages 0..n-1 of distinct sizes (no reuse).
    static void fill(int n) {
        for (int page = 0; page < n; ++page) ASSERT_GE(Alloc_PageCache(page, 10 + page, 10), 0);
    }
    static std::vector<int> pages() {
        std::vector<int> out;
        for (int i = 0; i < PageCache_Count(); ++i) out.push_back(PageCache_Entry(i).page);
        return out;
    }
};

TEST_F(PageCacheTest, OnlyPagesBelowTheBudgetAndZoomFourGoThroughIt) {
    struct Case {
        int w, h;
        float zoom;
        bool cached;
    } cases[] = {
        {1000, 999, 1.0f, true},    // one pixel under
        {1000, 1000, 1.0f, false},  // exactly the budget: drawn directly
        {100, 100, 3.99f, true},
        {100, 100, 4.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageCache_Takes(c.w, c.h, c.zoom), c.cached) << c.w << " x " << c.h << " at " << c.zoom;
    PageCache_SetBudget(0);
    EXPECT_FALSE(PageCache_Takes(1, 1, 1.0f)) << "a budget of 0 turns the cache off";
}

TEST_F(PageCacheTest, AHitBecomesTheMostRecentAndAMissFindsNothing) {
    fill(3);
    EXPECT_EQ(Find_PageCache(0, 10, 10), 2);
    EXPECT_EQ(pages(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Find_PageCache(0, 11, 10), -1) << "same page, other size";
    EXPECT_EQ(Find_PageCache(7, 10, 10), -1);
}

TEST_F(PageCacheTest, InvalidationFromAPageKeepsTheEarlierOnes) {
    fill(6);
    Invalidate_PageCache(3, "test");
    for (int i = 0; i < PageCache_Count(); ++i)
        EXPECT_EQ(PageCache_Entry(i).valid, PageCache_Entry(i).page < 3) << "page " << PageCache_Entry(i).page;
    EXPECT_EQ(Find_PageCache(4, 14, 10), -1) << "an invalid page is not shown";
    Invalidate_PageCache(0, "test");
    for (int i = 0; i < PageCache_Count(); ++i) EXPECT_FALSE(PageCache_Entry(i).valid);
}

TEST_F(PageCacheTest, AnInvalidEntryOfTheSameSizeIsReusedWithoutANewImage) {
    fill(3);
    Invalidate_PageCache(1, "test");
    const int made = images.made;
    const int index = Alloc_PageCache(9, 11, 10);
    EXPECT_EQ(images.made, made);
    EXPECT_EQ(index, PageCache_Count() - 1);
    EXPECT_TRUE(PageCache_Entry(index).valid);
    EXPECT_EQ(PageCache_Entry(index).page, 9);
}

TEST_F(PageCacheTest, The32ndEntryDropsTheLeastRecentlyUsedInvalidOne) {
    fill(PAGE_CACHE_ENTRIES);
    // All stale, then every page but 5 and 9 drawn again into its own
    // image: 5 and 9 stay invalid, 5 the older of the two.
    Invalidate_PageCache(0, "test");
    for (int page = 0; page < PAGE_CACHE_ENTRIES; ++page)
        if (page != 5 && page != 9) {
            ASSERT_GE(Alloc_PageCache(page, 10 + page, 10), 0);
        }
    ASSERT_EQ(PageCache_Count(), PAGE_CACHE_ENTRIES);
    ASSERT_GE(Alloc_PageCache(100, 500, 10), 0);
    EXPECT_EQ(PageCache_Count(), PAGE_CACHE_ENTRIES);
    const std::vector<int> kept = pages();
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 5), 0) << "the older invalid page went";
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 9), 1);
    EXPECT_EQ(images.freed, 1);
}

TEST_F(PageCacheTest, WithAllValidTheLeastRecentlyUsedGoes) {
    fill(PAGE_CACHE_ENTRIES);
    Find_PageCache(0, 10, 10);
    ASSERT_GE(Alloc_PageCache(100, 500, 10), 0);
    const std::vector<int> kept = pages();
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 1), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 0), 1) << "page 0 was used last";
}

TEST_F(PageCacheTest, PixelsAreBoundedByFourBudgets) {
    PageCache_SetBudget(100);
    ASSERT_GE(Alloc_PageCache(0, 10, 9), 0);  // 90 pixels each
    ASSERT_GE(Alloc_PageCache(1, 10, 9), 0);
    ASSERT_GE(Alloc_PageCache(2, 10, 9), 0);
    ASSERT_GE(Alloc_PageCache(3, 10, 9), 0);
    EXPECT_EQ(pages(), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_GE(Alloc_PageCache(4, 10, 9), 0);  // 450 > 400: the oldest goes
    EXPECT_EQ(pages(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(images.made, 4) << "the new page takes over the image of the one that went";
    EXPECT_EQ(images.freed, 0);
    ASSERT_GE(Alloc_PageCache(5, 10, 10), 0);  // another size: the image that goes is freed
    EXPECT_EQ(pages(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(images.made, 5);
    EXPECT_EQ(images.freed, 1);
}

// While idle, one warm image of the size drawn last waits for the next new
// page; the page takes it without making one. One spare at a time, and
// none where it would crowd a page out.
TEST_F(PageCacheTest, ASpareImageMadeWhileIdleIsTheNextNewPagesImage) {
    static int warmed;
    warmed = 0;
    PageCache_SetImageOps(PageCacheImageOps{[](int, int) -> void* {
                                                ++images.made;
                                                return &image_token;
                                            },
                                            [](void*) { ++images.freed; }, [](void*) { ++warmed; }});
    PageCache_SetBudget(100);
    EXPECT_FALSE(PageCache_Prepare_Spare()) << "no page drawn yet: no size";
    ASSERT_GE(Alloc_PageCache(0, 10, 9), 0);  // 90 pixels each
    EXPECT_TRUE(PageCache_Prepare_Spare());
    EXPECT_FALSE(PageCache_Prepare_Spare()) << "one is waiting";
    EXPECT_EQ(images.made, 2);
    EXPECT_EQ(warmed, 1);
    EXPECT_FALSE(Find_PageCache(-1, 10, 9) >= 0) << "the spare shows no page";
    ASSERT_GE(Alloc_PageCache(1, 10, 9), 0);
    EXPECT_EQ(images.made, 2) << "page 1 drew on the spare";
    EXPECT_EQ(pages(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(PageCache_Prepare_Spare());
    ASSERT_GE(Alloc_PageCache(2, 10, 9), 0);
    EXPECT_EQ(images.made, 3);
    ASSERT_GE(Alloc_PageCache(3, 10, 9), 0);  // 4 pages: 360 of 400 pixels
    EXPECT_FALSE(PageCache_Prepare_Spare()) << "a fifth image would drop a page";
    EXPECT_EQ(pages(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(images.freed, 0);
}

TEST_F(PageCacheTest, AnImageThatCannotBeMadeSqueezesTheCacheUntilItIsEmpty) {
    fill(3);
    images.refuse = true;
    EXPECT_EQ(Alloc_PageCache(8, 500, 10), -1);
    EXPECT_EQ(PageCache_Count(), 0);
    EXPECT_EQ(images.freed, 3);
    EXPECT_EQ(Squeeze_PageCache(), 0) << "nothing left to drop";
}

}  // namespace
