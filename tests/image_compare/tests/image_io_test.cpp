// PPM and PNG reading and writing, and clean failures on broken files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "tests/image_compare/image_io.h"

namespace pellix::image_compare {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder that is removed afterwards, with helpers to name files in it
// and to fill them with raw bytes. The tests send a known image through both writers and back,
// feed the readers handmade PNM variants, and offer them files that are cut, malformed or
// oversized, where a false result and a message are expected.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/image-io-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The bytes come as a std::string because they may contain zeros, which a C string would end
    // at.
    void write_bytes(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    fs::path dir_;
};

// Red depends on x alone and green on y alone, and the sides differ, so swapped axes or channels
// would show in the round trip. The largest value is 200, so no channel wraps.
Image sample() {
    Image image(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.at(x, y) = {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100),
                              static_cast<std::uint8_t>(x * y * 7)};
    return image;
}

TEST_F(ImageFiles, PpmAndPngRoundTrip) {
    Image original = sample();
    std::string error;
    ASSERT_TRUE(write_ppm(path("a.ppm"), original, &error)) << error;
    ASSERT_TRUE(write_png(path("a.png"), original, &error)) << error;
    // read_image is used for both files, which tests the choice by signature along with the
    // readers.
    for (const char* name : {"a.ppm", "a.png"}) {
        SCOPED_TRACE(name);
        Image back;
        ASSERT_TRUE(read_image(path(name), &back, &error)) << error;
        EXPECT_EQ(back.width, 5);
        EXPECT_EQ(back.height, 3);
        EXPECT_EQ(back.pixels, original.pixels);
    }
}

TEST_F(ImageFiles, PnmVariantsAreWidenedToRgb) {
    // Grey P5 with a comment, and a 16-bit P6.
    write_bytes("grey.pgm", std::string("P5\n# made by hand\n2 1\n255\n") + '\x00' + '\xff');
    std::string wide = "P6 1 1 65535\n";
    // The explicit length keeps the zero bytes. The three big-endian samples are 65535, 32768 and
    // 0, expected as 255, 128 and 0.
    wide += std::string("\xff\xff\x80\x00\x00\x00", 6);
    write_bytes("wide.ppm", wide);
    Image grey, deep;
    std::string error;
    ASSERT_TRUE(read_ppm(path("grey.pgm"), &grey, &error)) << error;
    EXPECT_EQ(grey.at(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(grey.at(1, 0), (Rgb{255, 255, 255}));
    ASSERT_TRUE(read_ppm(path("wide.ppm"), &deep, &error)) << error;
    EXPECT_EQ(deep.at(0, 0), (Rgb{255, 128, 0}));
}

TEST_F(ImageFiles, BrokenFilesFailWithAMessage) {
    // Each case stops at a different point: cut.ppm has 10 of 48 bytes, header.ppm lacks its
    // height, and huge.ppm exceeds the limit on a single number. The sides of promises.ppm and
    // large.ppm pass that limit, but their products exceed the pixel limit. The string of cut.png
    // ends at its first zero, so the file is just the 8-byte signature.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.ppm", std::string("P6\n4 4\n255\n") + std::string(10, 'x')},
        {"header.ppm", "P6\n4\n"},
        {"huge.ppm", "P6\n99999999 99999999\n255\n"},
        {"promises.ppm", "P6\n1000000 1000000\n255\nxyz"},
        {"large.ppm", "P6\n20000 20000\n255\nxyz"},
        {"zero.ppm", "P6\n0 4\n255\n"},
        {"text.ppm", "P3\n1 1\n255\n0 0 0\n"},
        {"cut.png", "\x89PNG\r\n\x1a\n\x00\x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(c.name, c.bytes);
        Image image;
        std::string error;
        EXPECT_FALSE(read_image(path(c.name), &image, &error));
        EXPECT_FALSE(error.empty());
    }
    Image image;
    std::string error;
    // A well-formed PNG header announcing 100000 x 100000 pixels.
    std::string ihdr("IHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x02\x00\x00\x00", 17);
    // A PNG chunk's checksum covers its type and data but not its length. It must be right here,
    // or libpng would refuse the header before the size check is reached.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    png += ihdr;
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xff);
    // An IDAT chunk of length 0. libpng reads the header up to the first IDAT, so the begin call
    // needs one to succeed.
    png += std::string("\x00\x00\x00\x00IDAT", 8);  // the pixels never come
    crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xff);
    write_bytes("huge.png", png);
    EXPECT_FALSE(read_image(path("huge.png"), &image, &error));
    // The text proves that the size check refused the file, not a decoding error after the
    // allocation.
    EXPECT_NE(error.find("too large"), std::string::npos) << error;

    EXPECT_FALSE(read_image(path("missing.png"), &image, &error));
    // The parent folders do not exist, so the file cannot be created.
    EXPECT_FALSE(write_png((dir_ / "no" / "such" / "dir.png").string(), sample(), &error));
}

}  // namespace
}  // namespace pellix::image_compare
