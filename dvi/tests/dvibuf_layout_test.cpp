// The engine interface header means the same records to the C engine and
// to the C++ program, and keeps the byte positions the engine's file
// callbacks rely on.
#include <cstddef>
#include <gtest/gtest.h>

#include "dvi/dvibuf.h"

extern "C" size_t dvibuf_layout_c(int field);

TEST(DVIBUFLayout, CAndCxxAgreeOnEveryRecord)
{
    const size_t cxx[] = {sizeof(DVIBUF),
                          offsetof(DVIBUF, page_offsets),
                          offsetof(DVIBUF, page_backgrounds),
                          offsetof(TeXNameRec, version),
                          offsetof(TeXNameRec, name),
                          sizeof(TeXFontInfo),
                          offsetof(TeXFontInfo, name),
                          sizeof(TeXPauseRequest),
                          offsetof(TeXFileRec, name),
                          offsetof(TeXFileRec, position)};
    for (int field = 0; field < static_cast<int>(std::size(cxx)); ++field)
        EXPECT_EQ(dvibuf_layout_c(field), cxx[field]) << "field " << field;
}

TEST(DVIBUFLayout, NameRecordKeepsVersionAtByte12AndNameAtByte20)
{
    EXPECT_EQ(offsetof(TeXNameRec, version), 12u);
    EXPECT_EQ(offsetof(TeXNameRec, name), 20u);
    EXPECT_EQ(offsetof(TeXFontInfo, name), 16u);
    EXPECT_EQ(sizeof(TeXPauseRequest), 5 * sizeof(int32_t));
}
