/*
 * Checks the fax decoder against short streams spelled out as bits, then against random bytes.
 * pack turns a string of bits into data, and decode runs a fresh decoder over it and gathers the
 * rows and the error messages, which the tests compare with rows worked out by hand. The streams
 * cover one- and two-dimensional coding, short rows, bad codes and the row limit.
 */
#include "ps/filters/ccitt_decoder.h"

#include <gtest/gtest.h>
#include <random>

using pellix::ps::CCITTFaxDecoder;
using pellix::ps::CCITTFaxParams;

namespace {

// Packs a string of '0' and '1' into bytes, padding the last with zeros.
std::vector<uint8_t> pack(const std::string& bits) {
    // The first character becomes the top bit: 101010 packs to the one byte 0xA8.
    std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return bytes;
}

struct Decoded {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<std::string> errors;
};

// max_rows bounds the loop, so a decoder that kept yielding rows would fail a test instead of
// hanging it.
Decoded decode(const CCITTFaxParams& params, const std::vector<uint8_t>& data,
               std::size_t max_rows = 100000) {
    Decoded out;
    std::size_t next = 0;
    // The source gives bytes as int so that -1 can mark the end without clashing with 0xFF. Both
    // callbacks refer to locals, which must outlive the decoder.
    CCITTFaxDecoder decoder(
        params, [&] { return next < data.size() ? int(data[next++]) : -1; },
        [&](const std::string& e) { out.errors.push_back(e); });
    std::vector<uint8_t> row;
    while (out.rows.size() < max_rows && decoder.next_row(row))
        out.rows.push_back(row);
    return out;
}

const std::string kEol = "000000000001";

TEST(CCITTFaxDecoder, AllWhiteRowFollowsBlackIs1) {
    CCITTFaxParams params;
    params.columns = 16;
    params.rows = 1;
    auto white = decode(params, pack("101010"));  // white run of 16
    ASSERT_EQ(white.rows.size(), 1u);
    EXPECT_EQ(white.rows[0], (std::vector<uint8_t>{0xFF, 0xFF}));

    params.black_is_1 = true;
    auto inverted = decode(params, pack("101010"));
    ASSERT_EQ(inverted.rows.size(), 1u);
    EXPECT_EQ(inverted.rows[0], (std::vector<uint8_t>{0x00, 0x00}));
}

TEST(CCITTFaxDecoder, RunsOfBothColours) {
    CCITTFaxParams params;
    params.columns = 12;
    // white 2 (0111), black 3 (10), white 7 (1111)
    auto d = decode(params, pack("0111" "10" "1111"));
    ASSERT_EQ(d.rows.size(), 1u);
    // White 2, black 3 and white 7 fill twelve pixels; the last four bits are padding and are
    // expected as ones.
    EXPECT_EQ(d.rows[0], (std::vector<uint8_t>{0b11000111, 0b11111111}));
    EXPECT_TRUE(d.errors.empty());
}

TEST(CCITTFaxDecoder, AShortRowIsReportedAndTheNextStillDecodes) {
    CCITTFaxParams params;
    params.columns = 16;
    params.end_of_line = true;
    // EOL, white 13, EOL, white 16
    auto d = decode(params, pack(kEol + "000011" + kEol + "101010"));
    ASSERT_EQ(d.rows.size(), 2u);
    ASSERT_EQ(d.errors.size(), 1u);
    // The 13 is the length the row reached out of 16 columns. The short row still counts as a row,
    // so the good one is at index 1.
    EXPECT_EQ(d.errors[0], "CCITTFaxDecode CCITTFax_error: CCITTFax row is wrong length (13)");
    EXPECT_EQ(d.rows[1], (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST(CCITTFaxDecoder, BadCodesEndTheData) {
    struct Case {
        int k;
        std::string bits;
        std::string error;
    };
    // The hexadecimal number in each message matches thirteen bits from the failing code on, with
    // zeros past the end: 000000001000 and one more zero make 0010, and 0000010 followed by six
    // zeros makes 0080.
    const Case cases[] = {
        {0, "000000001000", "Bad white code (0010) in CCITTFax stream"},
        {0, "0111" "0000000000111", "Bad black code (0007) in CCITTFax stream"},
        {-1, "0000001000000", "Bad two dim code (0040) in CCITTFax stream"},
        // Row 1: white 6, black 10. Row 2: white 5, black 0, then VL3 would
        // put a1 at 6 - 3 = 3, left of a0 = 5.
        {-1, "001" "1110" "0000100" "001" "1100" "0000110111" "0000010",
         "Bad 2D code 0080 in CCITTFax stream"},
    };
    for (const Case& c : cases) {
        CCITTFaxParams params;
        params.k = c.k;
        params.columns = 16;
        auto d = decode(params, pack(c.bits));
        ASSERT_FALSE(d.errors.empty()) << c.bits;
        // Compares the last message, so earlier ones would not fail the case.
        EXPECT_EQ(d.errors.back(), "CCITTFaxDecode CCITTFax_error: " + c.error) << c.bits;
    }
}

TEST(CCITTFaxDecoder, TwoDimensionalRowsFollowTheReferenceRow) {
    CCITTFaxParams params;
    params.k = -1;
    params.columns = 8;
    // Row 1: horizontal (001) white 2 (0111) black 3 (10), then V0 to the
    // reference's end. Row 2: V0 V0 V0 copies row 1. Then EOFB.
    auto d = decode(params, pack("001" "0111" "10" "1" "1" "1" "1" + kEol + kEol));
    // On a wrong row count the first decoder error, if there is one, is printed as the likely
    // reason.
    ASSERT_EQ(d.rows.size(), 2u) << (d.errors.empty() ? "" : d.errors[0]);
    EXPECT_EQ(d.rows[0], (std::vector<uint8_t>{0b11000111}));
    EXPECT_EQ(d.rows[1], d.rows[0]);
    EXPECT_TRUE(d.errors.empty());
}

TEST(CCITTFaxDecoder, RowsLimitsTheOutput) {
    CCITTFaxParams params;
    params.k = -1;
    params.columns = 8;
    params.rows = 3;
    // With an all-white reference one V0 bit completes a row, so these 512 bits could yield far
    // more than three rows.
    auto d = decode(params, std::vector<uint8_t>(64, 0xFF));  // V0 rows without end
    EXPECT_EQ(d.rows.size(), 3u);
}

// Hostile input never hangs, never writes outside a row, and ends.
TEST(CCITTFaxDecoder, RandomInputEndsCleanly) {
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(random() % 200);
        for (auto& b : data)
            b = static_cast<uint8_t>(random());
        CCITTFaxParams params;
        params.k = static_cast<int>(random() % 4) - 1;
        params.columns = 1 + static_cast<int>(random() % 300);
        params.encoded_byte_align = random() % 2;
        params.end_of_line = random() % 2;
        // A row should take at least one bit, with one row of slack. The cap lies one above the
        // limit checked next, so a decoder that yields too many rows stops there and fails the
        // check.
        auto d = decode(params, data, 8 * data.size() + 2);
        EXPECT_LE(d.rows.size(), 8 * data.size() + 1);
        for (const auto& row : d.rows)
            ASSERT_EQ(row.size(), static_cast<std::size_t>((params.columns + 7) / 8));
    }
}

}  // namespace
