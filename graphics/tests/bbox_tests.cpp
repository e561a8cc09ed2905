/*
 * Checks that enabled bounding-box trackers grow to cover added points while others keep their
 * rectangle, and that bad indices are refused.
 */
#include <gtest/gtest.h>

#include "graphics/bbox_tracker.h"

namespace {

TEST(BBoxTracker, OnlyActiveTrackersGrow) {
    BBox_Trackers = {};
    // BBOX_EMPTY lets the first point set all four edges; slot 14 is filled but never enabled.
    ASSERT_EQ(BBox_Set(0, BBOX_EMPTY[0], BBOX_EMPTY[1], BBOX_EMPTY[2], BBOX_EMPTY[3]), 1);
    ASSERT_EQ(BBox_Set(14, 0, 0, 1, 1), 1);
    ASSERT_EQ(BBox_Enable(0, 1), 1);
    BBox_AddPoint(5, -7);
    BBox_AddPoint(-2, 3);
    EXPECT_EQ(BBox_Trackers.rect[0][0], -2);
    EXPECT_EQ(BBox_Trackers.rect[0][1], -7);
    EXPECT_EQ(BBox_Trackers.rect[0][2], 5);
    EXPECT_EQ(BBox_Trackers.rect[0][3], 3);
    EXPECT_EQ(BBox_Trackers.rect[14][2], 1);  // inactive: unchanged
    BBox_Enable(0, 0);
    EXPECT_FALSE(BBox_AnyActive());
}

TEST(BBoxTracker, IndicesOutsideTheTableAreRefused) {
    EXPECT_EQ(BBox_Enable(15, 1), 0);
    EXPECT_EQ(BBox_Enable(-1, 1), 0);
    EXPECT_EQ(BBox_Set(15, 0, 0, 0, 0), 0);
    EXPECT_EQ(BBox_Trackers.active, 0u);
}

}  // namespace
