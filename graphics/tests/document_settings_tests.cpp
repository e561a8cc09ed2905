// The process-wide settings document content may change go back to what
// they were when the document ends: the next document and the program
// find the glyph cache limit, the driver's text mode and the held picture
// as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "graphics/glyph_cache.h"
#include "graphics/gstate.h"
#include "graphics/picture.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/safe_mode.h"

using namespace gtest_graphics;

namespace {

class DocumentSettings : public GraphicsKernel {};

bool one_pixel_picture(const char*, Picture* picture) {
    picture->width = picture->height = 1;
    picture->rgb = {0, 0, 0};
    return true;
}

TEST_F(DocumentSettings, ComeBackWhenTheDocumentEnds) {
    UseRecorder();
    Picture_SetReader(one_pixel_picture);
    const int64_t limit = GlyphCache_Limit();
    int mode = 0, max_chars = 0;
    DeviceDriver* driver = PS_GState.driver;
    const bool has_text_mode = driver && driver->GetParam && driver->GetParam("TextOutMode", &mode) &&
                               driver->GetParam("MaxChars", &max_chars);
    // A header that gives its size: document content loads no other.
    const std::string picture = std::string(std::getenv("HOME")) + "/picture.ppm";
    std::ofstream(picture) << "P6 1 1 255\n";
    PS_SafeSetDocumentFolder(std::getenv("HOME"));
    const int scope = PS_BeginDocument();
    ASSERT_EQ(RunPS(("1000 setcachelimit 77 5 settextoutmode (" + picture + ") loadmetafile pop pop pop").c_str()), 0);
    EXPECT_EQ(GlyphCache_Limit(), 1000);
    PS_EndDocument(scope);
    EXPECT_EQ(GlyphCache_Limit(), limit);
    int width = 0, height = 0;
    EXPECT_EQ(Picture_Size(&width, &height), 0);
    if (has_text_mode) {
        int after = -1, chars_after = -1;
        driver->GetParam("TextOutMode", &after);
        driver->GetParam("MaxChars", &chars_after);
        EXPECT_EQ(after, mode);
        EXPECT_EQ(chars_after, max_chars);
    }
    Picture_SetReader(nullptr);
    PS_SafeSetDocumentFolder("");
}

}  // namespace
