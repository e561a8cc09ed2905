// The preview's colour table: defined entries as 0x00BBGGRR, everything
// else 0.
#include <gtest/gtest.h>

#include "dvi/preview/dvi_color_table.h"

namespace {

TEST(ColorTableTest, EntriesAndTheirRefs) {
    DVI_Clear_Colors();
    EXPECT_TRUE(DVI_Set_Color(DVI_COLOR_PAGE, 0x12, 0x34, 0x56));
    EXPECT_TRUE(DVI_Set_Color(63, 255, 0, 0));
    EXPECT_FALSE(DVI_Set_Color(64, 1, 2, 3));
    EXPECT_FALSE(DVI_Set_Color(-1, 1, 2, 3));
    // The first byte set ends up lowest: 0x12, 0x34, 0x56 reads back as 0x563412. Index 63 is the
    // last one accepted, and lookups outside the table give 0.
    struct Case {
        int index;
        uint32_t ref;
    } cases[] = {
        {DVI_COLOR_PAGE, 0x563412}, {63, 0x0000FF}, {DVI_COLOR_TEXT, 0}, {64, 0}, {-1, 0}, {1000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DVI_Color_Ref(c.index), c.ref) << c.index;
    // A ref of 0 is also what black would give, so only this query tells an undefined entry apart.
    EXPECT_FALSE(DVI_Color_Defined(DVI_COLOR_TEXT));
    DVI_Clear_Colors();
    EXPECT_EQ(DVI_Color_Ref(DVI_COLOR_PAGE), 0u);
}

}  // namespace
