// The glyph cache's bookkeeping: the least recently painted bitmaps go
// first when the limit is reached, a limit of 0 keeps nothing, and the
// figures "cachestatus" reports follow what is kept.
#include <gtest/gtest.h>

#include "graphics/glyph_cache.h"
#include "graphics/tests/graphics_kernel.h"

using namespace gtest_graphics;

namespace {

GlyphKey key(uint64_t font, int32_t glyph) {
    GlyphKey k{};
    k.font = font;
    k.glyph = glyph;
    k.matrix[0] = k.matrix[3] = 0x3F800000u;  // 1.0f
    return k;
}

GlyphBitmap bitmap(int bytes) {
    GlyphBitmap b;
    b.width = b.stride = bytes;
    b.height = 1;
    b.alpha.assign(static_cast<size_t>(bytes), 255);
    return b;
}

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override { saved_limit_ = GlyphCache_Limit(); }
    void TearDown() override {
        GlyphCache_Clear();
        GlyphCache_SetLimit(saved_limit_);
    }
    int64_t saved_limit_ = 0;
};

TEST_F(GlyphCacheTest, LeastRecentlyPaintedGoFirst) {
    GlyphCache_Clear();
    const uint64_t font = GlyphCache_NewFont();
    // Room for two bitmaps of 1000 bytes with their bookkeeping, not three.
    GlyphCache_SetLimit(2600);
    for (int glyph : {1, 2}) {
        GlyphBitmap made = bitmap(1000);
        EXPECT_NE(GlyphCache_Keep(key(font, glyph), &made), &made);
    }
    ASSERT_NE(GlyphCache_Find(key(font, 1)), nullptr);  // 1 is now the newer
    GlyphBitmap third = bitmap(1000);
    GlyphCache_Keep(key(font, 3), &third);
    EXPECT_NE(GlyphCache_Find(key(font, 1)), nullptr);
    EXPECT_EQ(GlyphCache_Find(key(font, 2)), nullptr);
    EXPECT_NE(GlyphCache_Find(key(font, 3)), nullptr);
    const GlyphCacheStats stats = GlyphCache_Stats();
    EXPECT_EQ(stats.glyphs, 2u);
    EXPECT_EQ(stats.fonts, 1u);
    EXPECT_LE(stats.bytes, 2600);
}

TEST_F(GlyphCacheTest, ZeroLimitKeepsNothingAndLoweringDropsAtOnce) {
    GlyphCache_Clear();
    // A test before may have left a limit of 0 behind in this process.
    GlyphCache_SetLimit(1 << 20);
    const uint64_t font = GlyphCache_NewFont();
    GlyphBitmap made = bitmap(10);
    ASSERT_NE(GlyphCache_Keep(key(font, 65), &made), &made);
    GlyphCache_SetLimit(0);
    EXPECT_EQ(GlyphCache_Stats().glyphs, 0u);
    EXPECT_EQ(GlyphCache_Stats().bytes, 0);
    GlyphBitmap again = bitmap(10);
    const GlyphBitmap* kept = GlyphCache_Keep(key(font, 65), &again);
    EXPECT_EQ(kept, &again);
    EXPECT_EQ(kept->alpha.size(), 10u);
    EXPECT_EQ(GlyphCache_Find(key(font, 65)), nullptr);
    GlyphCache_SetLimit(-5);
    EXPECT_EQ(GlyphCache_Limit(), 0);
}

// Fonts made again never meet the bitmaps of the ones before.
TEST_F(GlyphCacheTest, EveryFontRecordHasItsOwnIdentity) {
    EXPECT_NE(GlyphCache_NewFont(), GlyphCache_NewFont());
}

class GlyphCacheOperators : public GraphicsKernel {};

TEST_F(GlyphCacheOperators, SetcachelimitBoundsWhatCachestatusReports) {
    ASSERT_EQ(RunPS("300000 setcachelimit cachestatus"), 0) << LastErrorName();
    EXPECT_EQ(Stack().substr(Stack().rfind(' ') + 1), "300000");
    RunPS("clear");
    ASSERT_EQ(RunPS("cachestatus 7 array astore 1 get"), 0);
    EXPECT_EQ(Stack(), "300000");
    RunPS("clear");
    EXPECT_NE(RunPS("(x) setcachelimit"), 0);
    EXPECT_EQ(LastErrorName(), "typecheck");
    RunPS("clear 8388608 setcachelimit");
}

}  // namespace
