// PNG files from bitmaps, read back through libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "writers/png_io.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

// A header with a palette of 256 entries; entry i is {i, 255 - i, 7}
// (blue, green, red).
std::vector<uint8_t> dib(int width, int height, int bits, uint32_t colors_used = 0) {
    // The palette has room for 256 entries at any depth, so the same block serves 1, 4, 8 and 24
    // bits. A negative height marks rows stored from the top down, and colors_used 0 means as many
    // colours as the depth allows.
    std::vector<uint8_t> block(40 + 4 * 256);
    BitmapInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bit_count = static_cast<uint16_t>(bits);
    h.colors_used = colors_used;
    std::memcpy(block.data(), &h, sizeof h);
    for (int i = 0; i < 256; ++i) {
        block[40 + 4 * i] = static_cast<uint8_t>(i);
        block[40 + 4 * i + 1] = static_cast<uint8_t>(255 - i);
        block[40 + 4 * i + 2] = 7;
    }
    return block;
}

// A width and height of 0 mean that the file could not be read, so the tests assert a size before
// they index the pixels.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int palette_entries = 0;
};

Png read_png(const std::string& path) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // Taken from the file's own palette before the pixels are requested as RGBA, where palette
    // indexes are no longer visible.
    out.palette_entries = static_cast<int>(image.colormap_entries);
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format, so the format has to be set first.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A failed decode returns a fresh object, so no half-filled pixels or palette count reach the
    // caller.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return Png{};
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

TEST(PngIo, TopDownAndBottomUpRowsGiveTheSameFile) {
    // Two rows of 4-byte stride: red over blue, at 24 bits.
    const uint8_t bottom_up[] = {255, 0, 0, 0, 0, 0, 255, 0};  // blue row stored first
    const uint8_t top_down[] = {0, 0, 255, 0, 255, 0, 0, 0};
    const std::string a = HomePath("up.png"), b = HomePath("down.png");
    ASSERT_EQ(PNGIO_WriteDIB(dib(1, 2, 24).data(), bottom_up, a.c_str()), PNGIO_OK);
    ASSERT_EQ(PNGIO_WriteDIB(dib(1, -2, 24).data(), top_down, b.c_str()), PNGIO_OK);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    // Equal files could still both be upside down, so the picture itself is checked too: red on
    // top, blue below.
    const Png png = read_png(a);
    ASSERT_EQ(png.height, 2);
    EXPECT_EQ(std::vector<uint8_t>(png.rgba.begin(), png.rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(png.rgba.begin() + 4, png.rgba.end()), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(PngIo, PaletteImagesKeepTheirIndexes) {
    // Width 3 at 4 bits: the third pixel is the high nibble of the second byte.
    const uint8_t four_bit[] = {0x12, 0x30, 0, 0};
    const std::string path = HomePath("four.png");
    ASSERT_EQ(PNGIO_WriteDIB(dib(3, 1, 4).data(), four_bit, path.c_str()), PNGIO_OK);
    const Png png = read_png(path);
    ASSERT_EQ(png.width, 3);
    // With colors_used 0 the 4-bit image gets 2^4 = 16 entries, although the block holds 256 and
    // the picture uses three.
    EXPECT_EQ(png.palette_entries, 16);
    for (int x = 0; x < 3; ++x) {
        // The nibbles are 1, 2 and 3. Entry 1 is blue 1, green 254, red 7, so the first pixel
        // reads back as 7, 254, 1.
        const int index = x + 1;
        EXPECT_EQ(png.rgba[4 * x], 7) << x;
        EXPECT_EQ(png.rgba[4 * x + 1], 255 - index) << x;
        EXPECT_EQ(png.rgba[4 * x + 2], index) << x;
    }
    const uint8_t eight_bit[] = {200, 0, 0, 0};
    ASSERT_EQ(PNGIO_WriteDIB(dib(1, 1, 8).data(), eight_bit, path.c_str()), PNGIO_OK);
    // A single pixel still brings the full palette, so index 200 keeps its meaning.
    EXPECT_EQ(read_png(path).palette_entries, 256);
}

TEST(PngIo, BitmapsThatAreNoPlainDibAreRefusedWithoutAFile) {
    const uint8_t pixels[64] = {};
    struct Case {
        int bits, height;
        int expected;
    } cases[] = {{16, 1, PNGIO_BAD_BIT_COUNT}, {32, 1, PNGIO_BAD_BIT_COUNT}, {8, 0, PNGIO_NOT_PLAIN}};
    // Both writers must refuse before they create the file; otherwise an empty one would be left
    // behind. The file name carries the depth, so the cases do not share a file.
    for (const Case& c : cases) {
        const std::string path = HomePath("refused" + std::to_string(c.bits) + ".png");
        EXPECT_EQ(PNGIO_WriteDIB(dib(2, c.height, c.bits).data(), pixels, path.c_str()), c.expected) << c.bits;
        EXPECT_EQ(PNGIO_WriteDIBAlpha(dib(2, c.height, c.bits).data(), pixels, 0, 0, path.c_str()), c.expected) << c.bits;
        EXPECT_FALSE(FileExists(path)) << c.bits;
    }
    // This bitmap is valid, so the error comes from the missing folder and has its own code.
    EXPECT_EQ(PNGIO_WriteDIB(dib(1, 1, 8).data(), pixels, HomePath("no/such/folder.png").c_str()), PNGIO_CANT_CREATE);
}

TEST(PngIo, TheKeyRangeBecomesTransparent) {
    // 24 bits: white and near-white pixels, and the range exactly white.
    const uint8_t rgb[] = {255, 255, 255, 254, 255, 255, 0, 0};
    const std::string path = HomePath("key.png");
    // Both ends of the range belong to it. The second pixel has blue 254 and falls outside, so it
    // stays opaque.
    ASSERT_EQ(PNGIO_WriteDIBAlpha(dib(2, 1, 24).data(), rgb, 0xFFFFFF, 0xFFFFFF, path.c_str()), PNGIO_OK);
    Png png = read_png(path);
    ASSERT_EQ(png.width, 2);
    EXPECT_EQ(png.rgba[3], 0);
    EXPECT_EQ(png.rgba[7], 255);
    // 1 bit, index 1 transparent: an image mask.
    const uint8_t mask[] = {0x40, 0, 0, 0};  // pixels 0 1 0
    // For a palette image the range counts indexes, not colours. 0x40 is 0100 0000 in binary, so
    // just the middle pixel is index 1 and becomes transparent.
    ASSERT_EQ(PNGIO_WriteDIBAlpha(dib(3, 1, 1).data(), mask, 1, 1, path.c_str()), PNGIO_OK);
    png = read_png(path);
    ASSERT_EQ(png.width, 3);
    EXPECT_EQ(png.rgba[3], 255);
    EXPECT_EQ(png.rgba[7], 0);
    EXPECT_EQ(png.rgba[11], 255);
}

}  // namespace
}  // namespace writer_tests
