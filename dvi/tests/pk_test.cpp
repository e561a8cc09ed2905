// PK character packets written by hand: the raster forms, run counts that
// cross rows, repeated rows, and damaged packets that must stay inside
// their raster.
#include <gtest/gtest.h>

#include "dvi/pk_glyph.h"
#include "message_capture.h"

namespace {

// A short-form packet: flag, pl, code, tfm width, dx, width, height, hoff,
// voff, raster bytes.
std::vector<uint8_t> short_packet(int dyn_f, bool black_first, int width, int height,
                                  const std::vector<uint8_t>& raster, int hoff = 1, int voff = 2)
{
    std::vector<uint8_t> p;
    p.push_back(static_cast<uint8_t>(dyn_f << 4 | (black_first ? 8 : 0)));
    p.push_back(static_cast<uint8_t>(8 + raster.size()));  // bytes after the code
    p.push_back('g');
    p.insert(p.end(), {0x0C, 0x00, 0x02});
    p.push_back(7);
    p.push_back(static_cast<uint8_t>(width));
    p.push_back(static_cast<uint8_t>(height));
    p.push_back(static_cast<uint8_t>(hoff));
    p.push_back(static_cast<uint8_t>(voff));
    p.insert(p.end(), raster.begin(), raster.end());
    return p;
}

std::vector<std::string> rows_of(const PK_Glyph& glyph)
{
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < glyph.height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < glyph.width; ++x)
            row.push_back(glyph.pixel(x, y) ? '*' : '.');
        rows.push_back(row);
    }
    return rows;
}

class PKTest : public ::testing::Test {
protected:
    size_t decode(const std::vector<uint8_t>& packet)
    {
        return PK_Decode_Glyph(packet.data(), packet.size(), &glyph);
    }
    PK_Glyph glyph;
    MessageCapture capture;
};

TEST_F(PKTest, BitmapRowsStartOnByteBoundariesInTheOutput)
{
    // 9 x 2 pixels: 18 bits packed without row padding.
    // Row 0: *.*.*.*.*  row 1: .*.*.*.*.
    auto packet = short_packet(14, false, 9, 2, {0b10101010, 0b10101010, 0b10000000});
    EXPECT_EQ(decode(packet), packet.size());
    EXPECT_EQ(glyph.row_bytes, 2u);
    EXPECT_EQ(glyph.raster, (std::vector<uint8_t>{0b10101010, 0b10000000, 0b01010101, 0b00000000}));
    EXPECT_EQ(glyph.code, 'g');
    EXPECT_EQ(glyph.tfm_width, 0x0C0002);
    EXPECT_EQ(glyph.dx, 7 * 65536);
    EXPECT_EQ(glyph.hoff, 1);
    EXPECT_EQ(glyph.voff, 2);
    EXPECT_EQ(glyph.packet_end, packet.size());
    EXPECT_TRUE(capture.messages.empty());
}

TEST_F(PKTest, RunCrossingTheRowEndContinuesOnTheNextRow)
{
    // dyn_f 10: nybbles 6 (black), 2 (white).
    auto packet = short_packet(10, true, 4, 2, {0x62});
    decode(packet);
    EXPECT_EQ(rows_of(glyph), (std::vector<std::string>{"****", "**.."}));
}

TEST_F(PKTest, RepeatCountCopiesTheFinishedRow)
{
    // Black 2, repeat count 3 (nybble 14 then 3), white 2 + 4 for the last row.
    auto packet = short_packet(10, true, 4, 5, {0x2E, 0x36});
    decode(packet);
    EXPECT_EQ(rows_of(glyph), (std::vector<std::string>{"**..", "**..", "**..", "**..", "...."}));
    // Nybble 15 repeats once.
    auto once = short_packet(10, true, 4, 3, {0x2F, 0x66});
    decode(once);
    EXPECT_EQ(rows_of(glyph), (std::vector<std::string>{"**..", "**..", "...."}));
}

TEST_F(PKTest, LargeRunCountsUseTwoNybblesAndLongNumbers)
{
    // dyn_f 1: nybble 2 takes a second nybble: (2 - 1 - 1) * 16 + 5 + 1 + 1 = 7;
    // a zero nybble starts a long number: 0, 1, 0 -> 16 - 15 + 12 * 16 + 1 = 194.
    auto packet = short_packet(1, true, 201, 1, {0x25, 0x01, 0x00});
    decode(packet);
    std::string row = rows_of(glyph)[0];
    EXPECT_EQ(row, std::string(7, '*') + std::string(194, '.'));
}

TEST_F(PKTest, CommandsBeforeTheFlagByteAreSkipped)
{
    auto glyph_packet = short_packet(14, true, 8, 1, {0xF0});
    std::vector<uint8_t> packet = {246, 240, 3, 'a', 'b', 'c', 244, 0, 0, 0, 1, 246};
    packet.insert(packet.end(), glyph_packet.begin(), glyph_packet.end());
    EXPECT_EQ(decode(packet), packet.size());
    EXPECT_EQ(rows_of(glyph), std::vector<std::string>{"****...."});
    EXPECT_TRUE(capture.messages.empty());
    std::vector<uint8_t> odd = {250};
    odd.insert(odd.end(), glyph_packet.begin(), glyph_packet.end());
    decode(odd);
    EXPECT_TRUE(capture.contains("PKDecode Error: unexpected PK command"));
    EXPECT_EQ(rows_of(glyph), std::vector<std::string>{"****...."});
}

TEST_F(PKTest, ExtendedAndLongFormHeaders)
{
    std::vector<uint8_t> extended = {0xE4 | 1, 0x00, 0x10, 'x', 0, 0, 9, 0x00, 0x05,
                                     0x00, 0x08, 0x00, 0x01, 0xFF, 0xFE, 0x00, 0x03, 0xFF};
    decode(extended);
    EXPECT_EQ(glyph.packet_length, 65536u + 16);
    EXPECT_EQ(glyph.dx, 5 * 65536);
    EXPECT_EQ(glyph.width, 8u);
    EXPECT_EQ(glyph.height, 1u);
    EXPECT_EQ(glyph.hoff, -2);
    EXPECT_EQ(glyph.voff, 3);
    EXPECT_EQ(rows_of(glyph), std::vector<std::string>{"********"});

    std::vector<uint8_t> long_form = {0xE7};
    for (uint32_t v : {37u, 300u, 0x00100000u, 0x00050000u, 0u, 8u, 1u, uint32_t(-4), 6u})
        for (int s = 24; s >= 0; s -= 8)
            long_form.push_back(static_cast<uint8_t>(v >> s));
    long_form.push_back(0x81);
    decode(long_form);
    EXPECT_EQ(glyph.code, 300u);
    EXPECT_EQ(glyph.tfm_width, 0x00100000);
    EXPECT_EQ(glyph.hoff, -4);
    EXPECT_EQ(rows_of(glyph), std::vector<std::string>{"*......*"});
}

TEST_F(PKTest, StreamIsReadNoFurtherThanTheRaster)
{
    // Two packets in a row on a stream: the first decode leaves the stream
    // at the second packet's flag byte.
    auto first = short_packet(10, true, 4, 5, {0x2E, 0x36});
    auto second = short_packet(14, true, 8, 1, {0xF0});
    std::vector<uint8_t> stream = first;
    stream.insert(stream.end(), second.begin(), second.end());
    struct Cursor {
        const std::vector<uint8_t>* bytes;
        size_t pos = 0;
    } cursor{&stream};
    PK_Input input{[](void* context) {
                       auto* c = static_cast<Cursor*>(context);
                       return c->pos < c->bytes->size() ? int((*c->bytes)[c->pos++]) : -1;
                   },
                   &cursor};
    EXPECT_EQ(PK_Decode_Glyph(input, &glyph), first.size());
    EXPECT_EQ(cursor.pos, first.size());
    EXPECT_EQ(PK_Decode_Glyph(input, &glyph), second.size());
    EXPECT_EQ(rows_of(glyph), std::vector<std::string>{"****...."});
    EXPECT_EQ(PK_Decode_Glyph(input, &glyph), 0u);
}

TEST_F(PKTest, RepeatCountBeyondTheLastRowIsClamped)
{
    // Repeat count 200 on a 3-row glyph: long packed number after nybble 14.
    auto packet = short_packet(10, true, 4, 3, {0x2E, 0x0B, 0xD2, 0x60});
    decode(packet);
    EXPECT_EQ(glyph.raster.size(), 3u);
    EXPECT_EQ(rows_of(glyph), (std::vector<std::string>{"**..", "**..", "**.."}));
    EXPECT_TRUE(capture.contains("PKDecode ERROR: more bits than required"));
}

TEST_F(PKTest, SecondRepeatCountInARowIsReported)
{
    auto packet = short_packet(10, true, 4, 4, {0x2F, 0xF2, 0x66, 0x66});
    decode(packet);
    EXPECT_TRUE(capture.contains("PKDecode ERROR: recursive repeat count in pk file"));
    EXPECT_EQ(glyph.raster.size(), 4u);
}

TEST_F(PKTest, RasterTooLargeForItsSizeFieldsIsRefused)
{
    std::vector<uint8_t> long_form = {0xE7};
    for (uint32_t v : {37u, 65u, 0u, 0u, 0u, 0xFFFFFFF0u, 0xFFFFFFF0u, 0u, 0u})
        for (int s = 24; s >= 0; s -= 8)
            long_form.push_back(static_cast<uint8_t>(v >> s));
    EXPECT_EQ(decode(long_form), 0u);
    EXPECT_TRUE(capture.contains("PKDecode ERROR: glyph raster too large"));
    std::vector<uint8_t> wide = {0xE7};
    for (uint32_t v : {37u, 65u, 0u, 0u, 0u, 0x00100000u, 0x00100000u, 0u, 0u})
        for (int s = 24; s >= 0; s -= 8)
            wide.push_back(static_cast<uint8_t>(v >> s));
    EXPECT_EQ(decode(wide), 0u);
}

TEST_F(PKTest, TruncatedPacketsKeepWhatTheyHave)
{
    auto packet = short_packet(14, true, 16, 4, {0xFF, 0xFF, 0xFF});
    decode(packet);
    EXPECT_TRUE(capture.contains("PKDecode ERROR: packet ends before its raster"));
    EXPECT_EQ(rows_of(glyph)[0], std::string(16, '*'));
    EXPECT_EQ(rows_of(glyph)[3], std::string(16, '.'));
    // Every cut of a packet decodes or fails without leaving its bounds.
    auto runs = short_packet(10, true, 4, 5, {0x2E, 0x36});
    for (size_t length = 0; length < runs.size(); ++length)
        PK_Decode_Glyph(runs.data(), length, &glyph);
    EXPECT_EQ(PK_Decode_Glyph(runs.data(), 0, &glyph), 0u);
}

// Hostile packets: each is decoded without undefined arithmetic (the
// sanitizer build runs this table) or unbounded recursion, and says what
// is wrong with it.
TEST_F(PKTest, HostilePacketsAreReportedAndStayBounded)
{
    // 21 bytes: an extended short form whose escapement is 65535 pixels,
    // more than a 16.16 fixed-point value holds.
    const std::vector<uint8_t> huge_escapement = {0x04, 0x00, 0x10, 'x',  0x00, 0x00, 0x09,
                                                  0xFF, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00,
                                                  0x00, 0x00, 0x00, 0x11, 0x11, 0x11, 0x11};
    // A run-encoded raster that is nothing but repeat nybbles.
    std::vector<uint8_t> repeats = {0x14, 0, 0, 'x', 0, 0, 9, 0, 0, 2, 0, 2, 0, 0, 0, 0};
    repeats.resize(repeats.size() + (4u << 20), 0xEE);
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        const char* message;
    } cases[] = {
        {"escapement of 65535 pixels", huge_escapement, "PKDecode ERROR: escapement too large"},
        {"four megabytes of repeat counts", repeats, "PKDecode ERROR: recursive repeat count in pk file"},
        {"repeat count as the repeat's value", short_packet(10, true, 4, 4, {0xEE, 0x22}),
         "PKDecode ERROR: recursive repeat count in pk file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.messages.clear();
        EXPECT_GT(decode(c.packet), 0u);
        EXPECT_TRUE(capture.contains(c.message));
        EXPECT_EQ(glyph.raster.size(), size_t(glyph.row_bytes) * glyph.height);
    }
    decode(huge_escapement);
    EXPECT_EQ(glyph.dx, INT32_MAX);
}

}  // namespace
