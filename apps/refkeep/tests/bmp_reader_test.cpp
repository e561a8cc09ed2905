/*
 * Builds small bitmaps in memory, writes them to a test folder and reads them back through the
 * bitmap reader, checking pixels, reported messages and cache contents. BmpShape describes a
 * bitmap, make_bmp turns it into bytes, and the BitmapCache fixture stores these where ReadBMP
 * will search. The cache, the recorded messages and the search path outlive a single test, so the
 * fixture resets the first two and redirects the third before each of its tests. The later tests
 * need no bitmap files: tables check how a face argument is parsed, where a face is placed in its
 * target and how its palette is recoloured.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/widgets/bmp_reader.h"
#include "apps/refkeep/widgets/face_layout.h"
#include "lokadis/lokadis.h"

namespace {

// Least significant byte first, the order BMP headers use whatever the host's byte order: 0x1234
// is appended as 34 12.
void put16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>((v >> 8) & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

// A width x height bitmap of the given depth whose pixel (x, y), y from
// the top, has palette index (x + y) % colours; the palette holds grey
// levels 0, 1, 2, ... and the key colour 192,192,192 at index 1.
struct BmpShape {
    // The case tables fill these fields by position, so their order matters. colours = 0 stands
    // for a bitmap without a palette.
    int width = 4, height = 3, bits = 8, colours = 4;
    bool core_header = false;
    int planes = 1;
    uint32_t compression = 0;
    bool write_image_size = true;
    // Taken off after the header's image size has been written, so the header still promises the
    // full pixel data.
    int cut_pixels = 0;  // bytes left off the end
    std::string signature = "BM";
};

// Order matters here: the pixels are built first because the info header states their size, and
// the file header comes last because it needs the lengths of both other parts.
std::string make_bmp(const BmpShape& b)
{
    // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32
    // = 2 words, so 8 bytes.
    int row = ((b.width * b.bits + 31) / 32) * 4;
    std::string pixels;
    // BMP stores the bottom row first when the height is positive, so the end of the data is the
    // top row.
    for (int y = b.height - 1; y >= 0; --y) {
        std::string r(static_cast<size_t>(row), '\0');
        for (int x = 0; x < b.width; ++x) {
            // The test for zero colours also avoids a modulo by zero.
            int v = b.colours ? (x + y) % b.colours : 0;
            if (b.bits == 8) r[static_cast<size_t>(x)] = static_cast<char>(v);
            // The left pixel of a pair goes in the high four bits. The byte starts at zero, so OR
            // can add each half separately.
            if (b.bits == 4) r[static_cast<size_t>(x / 2)] |= static_cast<char>(x % 2 ? v : v << 4);
            // The leftmost pixel is the highest bit: x = 10 lands in byte 1, shifted by 7 - 2 = 5.
            if (b.bits == 1) r[static_cast<size_t>(x / 8)] |= static_cast<char>(v << (7 - x % 8));
            // Bytes are in blue, green, red order; x and y are stored as colours so that a swapped
            // axis or channel shows up.
            if (b.bits == 24) {
                r[static_cast<size_t>(3 * x)] = static_cast<char>(x);
                r[static_cast<size_t>(3 * x + 1)] = static_cast<char>(y);
                r[static_cast<size_t>(3 * x + 2)] = static_cast<char>(200);
            }
        }
        pixels += r;
    }
    std::string info;
    if (b.core_header) {
        put32(info, 12);
        put16(info, static_cast<unsigned>(b.width));
        put16(info, static_cast<unsigned>(b.height));
        put16(info, static_cast<unsigned>(b.planes));
        put16(info, static_cast<unsigned>(b.bits));
    } else {
        put32(info, 40);
        put32(info, static_cast<uint32_t>(b.width));
        put32(info, static_cast<uint32_t>(b.height));
        put16(info, static_cast<unsigned>(b.planes));
        put16(info, static_cast<unsigned>(b.bits));
        put32(info, b.compression);
        // Zero is valid for uncompressed data, where a reader can work out the size from width,
        // height and depth.
        put32(info, b.write_image_size ? static_cast<uint32_t>(pixels.size()) : 0);
        put32(info, 2835);
        put32(info, 2835);
        put32(info, static_cast<uint32_t>(b.colours));
        put32(info, 0);
    }
    // The core header has no colour count: its palette is full size.
    int entries = b.core_header ? 1 << b.bits : b.colours;
    for (int i = 0; i < entries; ++i) {
        // Four colours give levels 0, 192, 20, 30. Entries beyond the colours in use are black,
        // which matters for the full-size core palette.
        int level = i >= b.colours ? 0 : i == 1 ? 192 : i * 10;
        info += static_cast<char>(level);
        info += static_cast<char>(level);
        info += static_cast<char>(level);
        // Core palette entries have three bytes, those of the longer header four.
        if (!b.core_header) info += '\0';
    }
    pixels.resize(pixels.size() - static_cast<size_t>(b.cut_pixels));
    std::string file = b.signature;
    // 14 is the length of the file header itself: two signature bytes and three 32-bit numbers.
    // The last of these is the offset of the pixels, just past the palette.
    put32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + info.size()));
    return file + info + pixels;
}

class BitmapCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A bitmap or message left by an earlier test would otherwise satisfy or spoil the checks
        // of this one.
        ClearBitmapCache();
        ReportedMessages().clear();
        dir_ = std::filesystem::path(getenv("HOME") ? getenv("HOME") : "/tmp") / "faces";
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(LKDetValue("LKD", "Bitmap", (dir_.string() + "//+.bmp").c_str()), 1);
        LKDFind("!Finish");  // searches start again from the new path
    }
    // The installation's own search path again for the tests that follow.
    void TearDown() override
    {
        LKDetValue("LKD", "Bitmap", "");
        LKDFind("!Finish");
    }

    // Takes the name without its extension, as ReadBMP does. Binary mode keeps bytes that look
    // like line ends unchanged.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream((dir_ / (name + ".bmp")).string(), std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

// The same grey that make_bmp puts at palette index 1, so generated palette bitmaps should report
// that index as their key.
constexpr ColourRef kGreyKey = RGBColour(192, 192, 192);

struct GoodCase {
    const char* name;
    BmpShape shape;
};

class GoodBitmaps : public BitmapCache, public ::testing::WithParamInterface<GoodCase> {};

// Recomputes each pixel from the formula make_bmp used, so the shape alone determines the expected
// result.
TEST_P(GoodBitmaps, DecodeToTheirPixelsAndFindTheKey)
{
    const BmpShape& shape = GetParam().shape;
    Write(GetParam().name, make_bmp(shape));
    const BMPCacheEntry* e = ReadBMP(GetParam().name, kGreyKey);
    ASSERT_NE(e, nullptr);
    // Holds for the core case too: its 12-byte header must come out in the 40-byte form.
    EXPECT_EQ(e->header.size, 40u);
    EXPECT_EQ(e->header.width, shape.width);
    EXPECT_EQ(e->header.height, shape.height);
    // A 24-bit bitmap has no palette in which to look for the key.
    if (shape.bits != 24) {
        EXPECT_EQ(e->key_index, 1);
    }
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            PaletteEntry p = e->Pixel(x, y, e->palette);
            if (shape.bits == 24) {
                EXPECT_EQ(p.blue, x);
                EXPECT_EQ(p.green, y);
                EXPECT_EQ(p.red, 200);
            } else {
                int v = (x + y) % shape.colours;
                EXPECT_EQ(p.red, v == 1 ? 192 : v * 10) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(ReportedMessages().empty());
}

// The odd widths leave padding or part-filled bytes at the row ends: 5 pixels of 4 bits use two
// and a half bytes of 4, and 11 single bits use two bytes of 4.
INSTANTIATE_TEST_SUITE_P(
    Depths, GoodBitmaps,
    ::testing::Values(GoodCase{"eight", {5, 3, 8, 4}},
                      GoodCase{"four", {5, 3, 4, 16}},
                      GoodCase{"one", {11, 2, 1, 2}},
                      GoodCase{"rgb", {3, 2, 24, 0}},
                      GoodCase{"core", {5, 3, 8, 4, true}},
                      GoodCase{"nosize", {5, 3, 8, 4, false, 1, 0, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    BmpShape shape;
    const char* report;
    // Whether the failed read still occupies a cache entry, which also decides if a second read is
    // silent.
    bool keeps_slot;
};

class BadBitmaps : public BitmapCache, public ::testing::WithParamInterface<BadCase> {};

// Reads the same bad file twice, clearing the messages in between so that the last check sees only
// what the second read reported.
TEST_P(BadBitmaps, AreReportedAndRememberedOnlyAfterTheSignature)
{
    Write(GetParam().name, make_bmp(GetParam().shape));
    EXPECT_EQ(ReadBMP(GetParam().name, kGreyKey), nullptr);
    EXPECT_TRUE(Reported(GetParam().report)) << GetParam().report;
    EXPECT_EQ(BitmapCached(GetParam().name, kGreyKey), GetParam().keeps_slot);
    ReportedMessages().clear();
    EXPECT_EQ(ReadBMP(GetParam().name, kGreyKey), nullptr);
    // A remembered failure is quiet; an unremembered one is reported again.
    EXPECT_EQ(ReportedMessages().empty(), GetParam().keeps_slot);
}

// Works on a copy, so each case differs from the default shape only by its own change. The plain
// function pointer accepts only lambdas without captures.
BmpShape with(BmpShape b, void (*change)(BmpShape&))
{
    change(b);
    return b;
}

// Only the wrong signature leaves no cache entry. The colours case asks for 300 palette entries
// where 8 bits can index 256.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadBitmaps,
    ::testing::Values(
        BadCase{"signature", with({}, [](BmpShape& b) { b.signature = "MB"; }),
                "Read BMP ERROR: Invalid BMP Signature ", false},
        BadCase{"planes", with({}, [](BmpShape& b) { b.planes = 2; }),
                "Read BMP ERROR: Invalid BMP Attributes ", true},
        BadCase{"zerowidth", with({}, [](BmpShape& b) { b.width = 0; }),
                "Read BMP ERROR: Invalid BMP Attributes ", true},
        BadCase{"depth16", with({}, [](BmpShape& b) { b.bits = 16; b.colours = 0; }),
                "Read BMP ERROR: Unsupported Color Space ", true},
        BadCase{"rle", with({}, [](BmpShape& b) { b.compression = 1; b.write_image_size = false; }),
                "Read BMP ERROR: Wrong BMP Size ", true},
        BadCase{"colours", with({}, [](BmpShape& b) { b.colours = 300; b.bits = 8; }),
                "Read BMP ERROR: Invalid BMP Attributes ", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapCache, MissingFileIsReportedEveryTime)
{
    for (int i = 0; i < 2; ++i) {
        ReportedMessages().clear();
        EXPECT_EQ(ReadBMP("nowhere", kGreyKey), nullptr);
        EXPECT_TRUE(Reported("Read BMP ERROR: file not found nowhere"));
    }
    // The fixture started with an empty cache, so zero shows that neither failed search took a
    // slot.
    EXPECT_EQ(BitmapCacheCount(), 0);
}

TEST_F(BitmapCache, ShortPixelDataWarnsAndStillDraws)
{
    BmpShape shape;
    // The default shape has 3 rows of 4 bytes. Cutting 6 of the 12 leaves the bottom row and the
    // first two pixels of the middle one.
    shape.cut_pixels = 6;
    Write("short", make_bmp(shape));
    const BMPCacheEntry* e = ReadBMP("short", kGreyKey);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(Reported("Read BMP WARNING: File corrupt "));
    // The missing top row reads as palette entry 0.
    EXPECT_EQ(e->Pixel(3, 0, e->palette).red, 0);
    // The bottom row is stored first and survives: index (1 + 2) % 4 = 3, level 30. The lost pixel
    // (3, 0) had the same index but now reads 0.
    EXPECT_EQ(e->Pixel(1, 2, e->palette).red, 30);
}

// The key colour is part of a cache entry's identity, so one file read with different keys is
// enough to fill every slot.
TEST_F(BitmapCache, SixtyFifthBitmapTakesTheLeastRecentlyUsedSlot)
{
    Write("face", make_bmp({}));
    for (int i = 0; i < kBitmapCacheSize; ++i)
        ASSERT_NE(ReadBMP("face", RGBColour(i, 0, 0)), nullptr);
    EXPECT_EQ(BitmapCacheCount(), kBitmapCacheSize);
    // Names compare without regard to case: a hit, now the most recent.
    ASSERT_NE(ReadBMP("FACE", RGBColour(0, 0, 0)), nullptr);
    ASSERT_NE(ReadBMP("face", kGreyKey), nullptr);  // a 65th: drops (1,0,0)
    EXPECT_EQ(BitmapCacheCount(), kBitmapCacheSize);
    EXPECT_FALSE(BitmapCached("face", RGBColour(1, 0, 0)));
    EXPECT_TRUE(BitmapCached("face", RGBColour(0, 0, 0)));
    EXPECT_TRUE(BitmapCached("face", kGreyKey));
}

// Runs without the fixture and so depends on the normal search path, which the fixture's TearDown
// has to bring back. Here the key is expected at index 0, unlike in the generated bitmaps.
TEST(InstalledFaces, AllRead)
{
    ClearBitmapCache();
    ReportedMessages().clear();
    for (const char* face : {"SaveAll", "NewEntry", "RenameEntry", "DeleteEntry", "cite",
                             "EditStrings", "EditPreamble", "EditEntry", "CommitEntry", "About",
                             "Normal", "Warnings", "Errors", "DeleteField", "NewField", "Copy"}) {
        const BMPCacheEntry* e = ReadBMP(face, kGreyKey);
        ASSERT_NE(e, nullptr) << face;
        EXPECT_EQ(e->key_index, 0) << face;
    }
    EXPECT_TRUE(ReportedMessages().empty());
}

struct OptionCase {
    const char* argument;
    // A width or height of -1 means the argument did not give one.
    int x, y, width, height;
    bool stretch;
    ColourRef key;
};

class FaceArguments : public ::testing::TestWithParam<OptionCase> {};

TEST_P(FaceArguments, ParseIntoOptions)
{
    const OptionCase& c = GetParam();
    FaceOptions o = ParseFaceArgument(c.argument);
    EXPECT_EQ(o.name, "Face");
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
    EXPECT_EQ(o.stretch, c.stretch);
    EXPECT_EQ(o.key, c.key);
}

// A short T list repeats its last number, so T0.128 gives 0, 128, 128. Options may come in any
// order, in either case and without separators, and the unknown "?" is skipped.
INSTANTIATE_TEST_SUITE_P(
    Options, FaceArguments,
    ::testing::Values(OptionCase{"Face", 0, 0, -1, -1, false, RGBColour(192, 192, 192)},
                      OptionCase{"Face;T255", 0, 0, -1, -1, false, RGBColour(255, 255, 255)},
                      OptionCase{"Face;T0.128", 0, 0, -1, -1, false, RGBColour(0, 128, 128)},
                      OptionCase{"Face;T1.2.3", 0, 0, -1, -1, false, RGBColour(1, 2, 3)},
                      OptionCase{"Face;X16W16H8Y4S", 16, 4, 16, 8, true, RGBColour(192, 192, 192)},
                      OptionCase{"Face;x3?w5", 3, 0, 5, -1, false, RGBColour(192, 192, 192)}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct PlaceCase {
    // Both edges are inclusive: right = 19 is a target 20 pixels wide.
    int right, bottom;  // target 0,0 .. right,bottom
    const char* argument;
    FacePlacement expected;
};

class FacePlacements : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FacePlacements, CentreCropOrStretch)
{
    const PlaceCase& c = GetParam();
    FacePlacement p = PlaceFace(32, 32, ParseFaceArgument(c.argument), 0, 0, c.right, c.bottom);
    const FacePlacement& e = c.expected;
    // Comparing vectors makes a failure print all eight numbers at once.
    EXPECT_EQ(std::vector<int>({p.src_x, p.src_y, p.src_width, p.src_height, p.dst_x, p.dst_y,
                                p.dst_width, p.dst_height}),
              std::vector<int>({e.src_x, e.src_y, e.src_width, e.src_height, e.dst_x, e.dst_y,
                                e.dst_width, e.dst_height}));
}

// For the 32 x 32 face, a 20-pixel target crops (32 - 20) / 2 = 6 from each side, and a 40-pixel
// one leaves a margin of (40 - 32) / 2 = 4. X40 starts beyond the image, so the whole face is
// used.
INSTANTIATE_TEST_SUITE_P(
    Targets, FacePlacements,
    ::testing::Values(PlaceCase{19, 19, "F", {6, 6, 20, 20, 0, 0, 20, 20}},
                      PlaceCase{39, 39, "F", {0, 0, 32, 32, 4, 4, 32, 32}},
                      PlaceCase{39, 19, "F;S", {0, 0, 32, 32, 0, 0, 40, 20}},
                      PlaceCase{31, 31, "F;X40W100", {0, 0, 32, 32, 0, 0, 32, 32}},
                      PlaceCase{15, 15, "F;X16W16H16", {16, 0, 16, 16, 0, 0, 16, 16}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(FacePalettes, DisabledBlendsAndKeyTakesTheBackground)
{
    BMPCacheEntry e;
    e.colour_count = 2;
    e.key_index = 1;
    e.palette[0] = {100, 50, 0, 0};  // blue, green, red
    e.palette[1] = {192, 192, 192, 0};
    ColourRef face = RGBColour(200, 200, 200), shadow = RGBColour(100, 100, 100);
    auto enabled = FacePalette(e, false, RGBColour(1, 2, 3), false, face, shadow);
    EXPECT_EQ(enabled[0].blue, 100);
    EXPECT_EQ((std::vector<int>{enabled[1].red, enabled[1].green, enabled[1].blue}),
              (std::vector<int>{1, 2, 3}));
    auto disabled = FacePalette(e, true, RGBColour(1, 2, 3), false, face, shadow);
    // Two parts face colour, one part original, two parts shadow: (2 * 200 + 0 + 2 * 100) / 5 =
    // 120 for red.
    EXPECT_EQ(disabled[0].red, (400 + 0 + 200) / 5);
    EXPECT_EQ(disabled[0].blue, (400 + 100 + 200) / 5);
    // When disabled, the key entry takes the face colour, not the background passed in.
    EXPECT_EQ(disabled[1].red, 200);
    auto themed = FacePalette(e, true, RGBColour(1, 2, 3), true, face, shadow);
    // With the fourth argument true, the key entry's green is 255 instead, although the other
    // arguments are the same as before.
    EXPECT_EQ(themed[1].green, 255);
}

}  // namespace
