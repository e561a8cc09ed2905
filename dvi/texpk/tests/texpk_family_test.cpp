// The PK glyph filter as a stream over a file positioned at a packet.
#include <string>

#include "dvi/dvi_message.h"
#include "dvi/texpk/texpk_family.h"
#include "ps/tests/filter_test_support.h"

using namespace pstest;

namespace {

class TeXPK : public Streams {
protected:
    // A stream over the packet bytes.
    PSStream* packet(const std::string& bytes) {
        PSObject data = S(bytes);
        int index;
        EXPECT_EQ(PS_stringfile(reinterpret_cast<const unsigned char*>(data.value.string),
                                static_cast<int32_t>(data.length), &index),
                  0);
        return PS_fileptr(index);
    }
};

// A no-op, then a short-form packet with dyn_f 14 (raw raster bits): code
// 65, width 9, height 2, rows 101010101 and 010101010 packed without
// padding between them.
const std::string kBitmapPacket = std::string("\xF6") + "\xE0" + "\x0C" + "A" + std::string("\x00\x10\x00", 3) +
                                  "\x0A" + "\x09\x02" + std::string("\x00\x02", 2) + "\xAA\xAA\x80";

TEST_F(TeXPK, BitmapPacketGivesPaddedRows) {
    PSStream* source = packet(kBitmapPacket + "rest");
    int id;
    ASSERT_EQ(TeXPKDecode(source, &id), 0);
    PSStream* s = PS_fileptr(id);
    EXPECT_EQ(std::string(s->name), "TeXPkDecode");
    EXPECT_EQ(ReadAll(s), std::string("\xAA\x80\x55\x00", 4));
    EXPECT_EQ(ReadAll(source), "rest");  // nothing past the raster was read
}

struct RunCase {
    const char* what;
    int height;
    std::string nybbles;  // the raster's packed runs
    std::string rows;
};

TEST_F(TeXPK, RunEncodedPacketsWithRepeatedRows) {
    // dyn_f 13, black first, width 4: numbers 1-13 are single nybbles,
    // 14 announces a repeat count, 15 is a repeat count of one.
    const RunCase cases[] = {
        // black 2, [15], white 4 (the row's end, then the row after the
        // copy), black 2
        {"repeat once, run across rows", 3, "\x2F\x42", "\xC0\xC0\x30"},
        // black 2, [14] 3, white 2: the row is there four times
        {"repeat count 3", 4, "\x2E\x32", "\xC0\xC0\xC0\xC0"},
    };
    for (const RunCase& c : cases) {
        std::string bytes = std::string("\xD8") + static_cast<char>(9 + c.nybbles.size()) + "B" +
                            std::string("\x00\x10\x00", 3) + "\x04" + "\x04" + static_cast<char>(c.height) +
                            std::string("\x00", 1) + static_cast<char>(c.height) + c.nybbles;
        int id;
        ASSERT_EQ(TeXPKDecode(packet(bytes), &id), 0) << c.what;
        EXPECT_EQ(ReadAll(PS_fileptr(id)), c.rows) << c.what;
    }
}

TEST_F(TeXPK, OperatorChecksItsOperand) {
    PSObject op = PS_make_operator(8 * 256 + 1);
    EXPECT_EQ(TeXPK_Dispatch(1, nullptr, &op), PSE_stackunderflow);
    PS_push(I(1));
    EXPECT_EQ(TeXPK_Dispatch(1, nullptr, &op), PSE_typecheck);
    EXPECT_EQ(Stack(), "1");
    PS_ocount = 0;
    PS_push(PS_fileobject(PS_fileindex(packet(kBitmapPacket))));
    EXPECT_EQ(TeXPK_Dispatch(2, nullptr, &op), PSE_unregistered);
    ASSERT_EQ(TeXPK_Dispatch(1, nullptr, &op), 0);
    EXPECT_EQ(ReadAll(PopStream()), std::string("\xAA\x80\x55\x00", 4));
}

TEST_F(TeXPK, LargeRasterLivesInItsOwnBlock) {
    // 100 x 100 pixels, dyn_f 14, all black: 1250 raster bytes, long form.
    std::string bytes = "\xE7";
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) bytes += static_cast<char>(v >> (8 * i));
    };
    be32(32 + 1250);
    be32(66);
    be32(0x100000);
    be32(100 << 16);
    be32(0);
    be32(100);
    be32(100);
    be32(0);
    be32(100);
    bytes += std::string(1250, '\xFF');
    int id;
    ASSERT_EQ(TeXPKDecode(packet(bytes), &id), 0);
    std::string raster = ReadAll(PS_fileptr(id));
    ASSERT_EQ(raster.size(), 1300u);  // 100 rows of 13 bytes
    EXPECT_EQ(static_cast<unsigned char>(raster[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(raster[12]), 0xF0);
    PS_closefile(id);
}

}  // namespace
