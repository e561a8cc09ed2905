/*
 * Checks the Type 42 reader against small TrueType fonts assembled in memory, so that expected
 * paths and advances can be worked out by hand. Glyph records are built first, wrapped by MakeFont
 * into a complete font, and passed by load() to the source and the table reader; only then can a
 * glyph be drawn into a PathFixture, whose text is compared. Tests on the Type42Test fixture share
 * one file-level report list, emptied before each of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/report.h"
#include "graphics/tests/path_fixture.h"
#include "graphics/type42.h"

namespace {

std::vector<std::string> type42_reports;
int capture_type42_report(const char* text, const char* suffix) {
    type42_reports.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}

struct Bytes {
    std::vector<uint8_t> b;
    // Keeps the low 16 bits, so negative deltas come out in two's complement: -3 is written as FF
    // FD.
    Bytes& u16(int v) { b.push_back(static_cast<uint8_t>(v >> 8)); b.push_back(static_cast<uint8_t>(v)); return *this; }
    Bytes& u32(uint32_t v) { u16(static_cast<int>(v >> 16)); return u16(static_cast<int>(v & 0xFFFF)); }
    Bytes& u8(int v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
    Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
};

struct Point { int x, y; bool on; };

// A simple glyph with every coordinate as a 16-bit delta.
std::vector<uint8_t> SimpleGlyph(const std::vector<std::vector<Point>>& contours) {
    Bytes g;
    g.u16(static_cast<int>(contours.size())).zeros(8);
    int end = -1;
    // Starting from -1 makes the running sum the index of a contour's last point: contours of 4
    // and 3 points give 3 and 6.
    for (auto& c : contours) g.u16(end += static_cast<int>(c.size()));
    g.u16(0);
    for (auto& c : contours)
        for (auto& p : c) g.u8(p.on ? 1 : 0);
    // All x deltas precede all y deltas, and last carries over from one contour to the next.
    // SQUARE gives x deltas 0, 0, 100, 0 and y deltas 0, 100, 0, -100.
    for (int axis = 0; axis < 2; ++axis) {
        int last = 0;
        for (auto& c : contours)
            for (auto& p : c) {
                int v = axis ? p.y : p.x;
                g.u16(v - last);
                last = v;
            }
    }
    return g.b;
}

// The length of f2dot14 has to agree with flags: one value with 0x08, two with 0x40, four with
// 0x80, otherwise none. CompositeGlyph writes it unchecked.
struct Component { int index; int flags; int arg1, arg2; std::vector<int> f2dot14; };

std::vector<uint8_t> CompositeGlyph(const std::vector<Component>& parts) {
    Bytes g;
    g.u16(0xFFFF).zeros(8);
    for (size_t i = 0; i < parts.size(); ++i) {
        auto& c = parts[i];
        // 0x01 is forced because the arguments are written as words; 0x20 says another component
        // follows, so the last one goes without it.
        g.u16(c.flags | 0x01 | (i + 1 < parts.size() ? 0x20 : 0)).u16(c.index).u16(c.arg1).u16(c.arg2);
        for (int v : c.f2dot14) g.u16(v);
    }
    return g.b;
}

// A TrueType font of the given glyphs (unitsPerEm 1000) and advances;
// fewer advances than glyphs make a short hmtx.
std::vector<uint8_t> MakeFont(const std::vector<std::vector<uint8_t>>& glyphs, const std::vector<int>& advances) {
    Bytes glyf, loca;
    for (auto& g : glyphs) {
        loca.u32(static_cast<uint32_t>(glyf.b.size()));
        glyf.b.insert(glyf.b.end(), g.begin(), g.end());
        if (glyf.b.size() % 2) glyf.u8(0);
    }
    // One entry more than there are glyphs: a glyph ends where the next entry starts, and two
    // equal entries mean an empty glyph.
    loca.u32(static_cast<uint32_t>(glyf.b.size()));
    Bytes head, hhea, maxp, hmtx;
    // The 30 zeros put the location format at byte 50; its value 1 selects the 32-bit offsets
    // written to loca above.
    head.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(1000).zeros(30).u16(1).u16(0);
    hhea.u32(0x00010000).zeros(30).u16(static_cast<int>(advances.size()));
    maxp.u32(0x00005000).u16(static_cast<int>(glyphs.size()));
    for (int a : advances) hmtx.u16(a).u16(0);
    const std::pair<const char*, Bytes*> tables[] = {{"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                                                      {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
    Bytes font;
    font.u32(0x00010000).u16(6).zeros(6);
    uint32_t offset = 12 + 16 * 6;
    for (auto& [tag, t] : tables) {
        font.b.insert(font.b.end(), tag, tag + 4);
        font.u32(0).u32(offset).u32(static_cast<uint32_t>(t->b.size()));
        // Must advance exactly as the padding below does: a 54-byte head takes 56 bytes. As the
        // first offset, 108, is itself a multiple of four, padding the whole file aligns each
        // table.
        offset += static_cast<uint32_t>((t->b.size() + 3) / 4 * 4);
    }
    for (auto& [tag, t] : tables) {
        font.b.insert(font.b.end(), t->b.begin(), t->b.end());
        while (font.b.size() % 4) font.u8(0);
    }
    return font.b;
}

class Type42Test : public ::testing::Test {
protected:
    void SetUp() override {
        type42_reports.clear();
        old_sink = Graphics_SetReportSink(capture_type42_report);
    }
    void TearDown() override { Graphics_SetReportSink(old_sink); }
    // Replaces whatever font was loaded before. The source is given a pointer into data, so the
    // bytes are moved there first; a fresh source keeps a second load from adding its string after
    // the first.
    void load(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        source = T42Source{};
        T42Source_AddString(&source, data.data(), data.size());
        font = T42Font{};
        font.source = &source;
        T42_ReadTables(&font);
    }
    int32_t draw(int index) { return T42_DrawGlyph(&font, f.builder(), index, 0, 0, nullptr); }
    GraphicsReportSink old_sink = nullptr;
    std::vector<uint8_t> data;
    T42Source source;
    T42Font font{};
    PathFixture f{8192};
};

const std::vector<Point> SQUARE = {{0, 0, true}, {0, 100, true}, {100, 100, true}, {100, 0, true}};

TEST_F(Type42Test, TablesGiveTheHeaderValues) {
    load(MakeFont({SimpleGlyph({SQUARE})}, {600}));
    EXPECT_EQ(font.num_glyphs, 1);
    EXPECT_EQ(font.units_per_em, 1000);
    EXPECT_EQ(font.index_to_loc_format, 1);
    EXPECT_EQ(font.number_of_hmetrics, 1);
    EXPECT_TRUE(type42_reports.empty());
}

TEST_F(Type42Test, IndexBeyondTheFontDrawsAnEmSquare) {
    load(MakeFont({SimpleGlyph({SQUARE})}, {600}));
    EXPECT_EQ(draw(5), 1000);
    EXPECT_EQ(f.text(), "m 0 0 l 0 1000 l 1000 1000 l 1000 0 z");
}

TEST_F(Type42Test, EmptyGlyphDrawsNothingAndLastAdvanceServesTheRest) {
    load(MakeFont({SimpleGlyph({SQUARE}), {}, SimpleGlyph({SQUARE})}, {600, 250}));
    EXPECT_EQ(draw(1), 250);
    EXPECT_EQ(f.path.count, 0);
    EXPECT_EQ(draw(2), 250);  // beyond numberOfHMetrics
}

TEST_F(Type42Test, OffCurvePointsBecomeCubics) {
    // Worked for the last case: the on-curve point between (0, 600) and (600, 600) is (300, 600),
    // and the x values of the controls beside it are (5*0 + 600)/6 = 100 and (0 + 5*600)/6 = 500.
    struct Case { std::vector<Point> contour; const char* path; };
    const Case cases[] = {
        // One off-curve point: the two-thirds rule.
        {{{0, 0, true}, {300, 300, false}, {600, 0, true}}, "m 0 0 c 200 200 c 400 200 e 600 0 z"},
        // Two: one cubic through the implied midpoint.
        {{{0, 0, true}, {0, 300, false}, {300, 300, false}, {300, 0, true}}, "m 0 0 c 0 400 c 300 400 e 300 0 z"},
        // A contour ending off-curve closes with a curve to its first point.
        {{{0, 0, true}, {300, 0, true}, {300, 300, false}}, "m 0 0 l 300 0 c 300 200 c 200 200 e 0 0 z"},
        // Three: implied on-curve points between neighbours.
        {{{0, 0, true}, {0, 600, false}, {600, 600, false}, {600, 0, false}, {1200, 0, true}},
         "m 0 0 c 0 400 c 100 600 e 300 600 c 500 600 c 600 500 e 600 300 c 600 100 c 800 0 e 1200 0 z"},
    };
    for (auto& c : cases) {
        load(MakeFont({SimpleGlyph({c.contour})}, {600}));
        PathFixture fresh{256};
        T42_DrawGlyph(&font, fresh.builder(), 0, 0, 0, nullptr);
        EXPECT_EQ(fresh.text(), c.path);
    }
}

TEST_F(Type42Test, ComponentTransformsScaleTheirOffsets) {
    // In the first case 0x2000 is 0.5, so offset 100 becomes 50 and the far corner lands at 100.
    // In the last, 0x2D41 is about 0.7071 and 100 * 2 * 0.7071 gives 141.
    struct Case { Component part; const char* path; };
    const Case cases[] = {
        {{0, 0x02 | 0x08, 100, 0, {0x2000}}, "m 50 0 l 50 50 l 100 50 l 100 0 z"},        // scale 0.5
        {{0, 0x02, 7, -3, {}}, "m 7 -3 l 7 97 l 107 97 l 107 -3 z"},                         // offset only
        {{0, 0x02 | 0x40, 10, 10, {0x4000, 0x2000}}, "m 10 5 l 10 55 l 110 55 l 110 5 z"},   // x and y scale
        // 45 degrees: |a| = |c|, so the offset is scaled by twice max(|a|, |b|).
        {{0, 0x02 | 0x80, 100, 0, {0x2D41, 0x2D41, -0x2D41 & 0xFFFF, 0x2D41}}, "m 141 0 l 70 70 l 141 141 l 211 70 z"},
    };
    for (auto& c : cases) {
        load(MakeFont({SimpleGlyph({SQUARE}), CompositeGlyph({c.part})}, {600, 700}));
        PathFixture fresh{256};
        EXPECT_EQ(T42_DrawGlyph(&font, fresh.builder(), 1, 0, 0, nullptr), 700);
        EXPECT_EQ(fresh.text(), c.path) << c.path;
    }
}

// Broken glyphs draw the box and the text goes on; none of them may
// crash or run away.
TEST_F(Type42Test, BrokenGlyphsDrawTheBox) {
    std::vector<Point> huge;
    for (int i = 0; i < 2001; ++i) huge.push_back({i, 0, true});
    auto truncated = SimpleGlyph({SQUARE});
    // The glyph shrinks from 34 to 31 bytes and MakeFont pads it to 32, so it still ends one word
    // short.
    truncated.resize(truncated.size() - 3);
    const std::vector<std::vector<uint8_t>> glyphs = {
        CompositeGlyph({{0, 0x02, 0, 0, {}}}),            // 0 refers to itself
        SimpleGlyph({huge}),                              // 1 too many points
        truncated,                                        // 2 coordinates cut off
        CompositeGlyph({{1, 0x02, 0, 0, {}}, {9, 0x02, 0, 0, {}}}),  // 3: one bad part of two
    };
    load(MakeFont(glyphs, {500}));
    for (int index = 0; index < 3; ++index) {
        PathFixture fresh{8192};
        EXPECT_EQ(T42_DrawGlyph(&font, fresh.builder(), index, 0, 0, nullptr), 500) << index;
        std::string text = fresh.text();
        EXPECT_NE(text.find("l 0 1000 l 1000 1000 l 1000 0 z"), std::string::npos) << index;
        // A box is five path elements, so this allows one box per nesting level and catches a
        // self-reference that multiplies.
        EXPECT_LE(fresh.path.count, 5 * (T42_MAX_COMPOSITE_DEPTH + 1)) << index;
    }
    EXPECT_EQ(draw(3), 500);
    EXPECT_EQ(f.text(), "m 0 0 l 0 1000 l 1000 1000 l 1000 0 z m 0 0 l 0 1000 l 1000 1000 l 1000 0 z");
}

// loca is a claim of the file: a glyph reaching past the end of glyf
// (into the next table, or gigabytes beyond the font) draws the box,
// without a byte allocated for what it claims.
TEST_F(Type42Test, AGlyphReachingPastGlyfDrawsTheBox) {
    // 0 selects a limit known only after loading: 8 bytes past the 68 of glyf, which lies inside
    // head, the next table.
    for (const uint32_t end : {0u, 0x7FFFFFF0u}) {
        load(MakeFont({SimpleGlyph({SQUARE}), SimpleGlyph({SQUARE})}, {500}));
        // The end of glyph 1 is loca's third entry (long offsets).
        const uint32_t claimed = end ? end : font.glyf_length + 8;
        // Entry 2 of 4-byte entries is 8 bytes into loca. The bytes change after T42_ReadTables,
        // so the test depends on offsets being read when the glyph is drawn.
        for (int i = 0; i < 4; ++i) data[font.loca_offset + 8 + i] = static_cast<uint8_t>(claimed >> (24 - 8 * i));
        PathFixture fresh{256};
        EXPECT_EQ(T42_DrawGlyph(&font, fresh.builder(), 1, 0, 0, nullptr), 500) << claimed;
        EXPECT_EQ(fresh.text(), "m 0 0 l 0 1000 l 1000 1000 l 1000 0 z") << claimed;
        EXPECT_EQ(draw(0), 500);
    }
}

TEST_F(Type42Test, OddLengthStringsLoseTheirPaddingByte) {
    T42Source s;
    const uint8_t a[] = {1, 2, 3}, b[] = {4, 5};
    T42Source_AddString(&s, a, 3);
    T42Source_AddString(&s, b, 2);
    uint8_t out[4] = {};
    ASSERT_TRUE(T42Source_Read(&s, 0, out, 4));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 4, 5}));
    EXPECT_FALSE(T42Source_Read(&s, 2, out, 3));
}

TEST_F(Type42Test, GlyphDirectoryReplacesLocaAndGlyf) {
    load(MakeFont({SimpleGlyph({SQUARE})}, {600}));
    // Static, so that the lambda can use it without a capture and its bytes outlive the callback.
    // The font still holds a square, so a triangle shows that the directory was used.
    static std::vector<uint8_t> triangle = SimpleGlyph({{{0, 0, true}, {50, 50, true}, {100, 0, true}}});
    font.directory_lookup = [](void*, int32_t index, const uint8_t** bytes, size_t* length) {
        if (index != 0) return T42DirectoryGlyph::Absent;
        *bytes = triangle.data();
        *length = triangle.size();
        return T42DirectoryGlyph::Found;
    };
    EXPECT_EQ(draw(0), 600);
    EXPECT_EQ(f.text(), "m 0 0 l 50 50 l 100 0 z");
}

// Dividing by 16384 is exact in a float for 16-bit values, so plain equality works. 0xC000 is
// -16384 as a signed word, hence -1.
TEST(F2Dot14, Values) {
    EXPECT_EQ(F2Dot14_ToFloat(0x4000), 1.0f);
    EXPECT_EQ(F2Dot14_ToFloat(0x2000), 0.5f);
    EXPECT_EQ(F2Dot14_ToFloat(static_cast<int16_t>(0xC000)), -1.0f);
    EXPECT_EQ(F2Dot14_ToFloat(static_cast<int16_t>(0xE000)), -0.5f);
    EXPECT_EQ(F2Dot14_ToFloat(0x7FFF), 2.0f - 1.0f / 16384);
}

}  // namespace
