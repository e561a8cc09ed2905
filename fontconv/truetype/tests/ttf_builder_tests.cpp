// The table builder and the font file writer at byte level.
#include <gtest/gtest.h>

#include "fontconv/truetype/ttf_tables.h"
#include "fontconv/truetype/ttf_write.h"
#include "ps/tests/kernel_fixture.h"
#include "ps/xalloc.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

// Checks the table builder and font writer by reading bytes at fixed offsets, mostly from table
// bodies in memory and otherwise from a file written and read back. The fixture gives each test an
// empty font in TrueType mode and frees it afterwards; tests that need another font or OpenType
// mode make and undo that themselves. Helpers add tables with predictable contents, and Written
// turns the font into a byte vector. The expected offsets are worked out from the sfnt layouts, so
// a changed layout shows up as a wrong field and not as a failed parse.
class TtfBuilder : public pstest::Kernel {
protected:
    void SetUp() override {
        pstest::Kernel::SetUp();
        TTF_OpenTypeMode = false;
        font = TTF_NewFont();
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override { TTF_FreeFont(font); }

    // The bytes run 1, 8, 15, 22 and so on, so neighbours differ and a shifted body does not
    // compare equal.
    void AddFilledTable(const char (&tag)[5], uint32_t length) {
        TTFTable* t = TTF_AddTable(font, TTF_Tag(tag));
        for (uint32_t i = 0; i < length; ++i) TTF_PutByte(t, i * 7 + 1);
    }
    void AddHead() {
        TTFHeadRecord head{};
        head.fontRevision = 0x00010000;
        head.flags = 3;
        head.unitsPerEm = 1000;
        head.xMin = -50, head.yMin = -250, head.xMax = 1000, head.yMax = 800;
        head.lowestRecPPEM = 3, head.fontDirectionHint = 2, head.indexToLocFormat = 1;
        MakeTTF_Head(font, head, 0);
    }
    // A failed write is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the bytes are then read regardless.
    std::vector<uint8_t> Written() {
        std::string path = TempPath("builder.ttf");
        EXPECT_EQ(WriteFont(font, path), 0);
        return ReadBytes(path);
    }

    TTFFont* font = nullptr;
};

// For entries of 16 bytes, selector is the exponent of the largest power of two not above count,
// range is that power times 16, and shift is what is left of count * 16.
struct SearchCase {
    uint32_t count;
    uint16_t range, selector, shift;
};

TEST(TTFSearchFields, FollowTheBinarySearchRule) {
    // Nine entries: the largest power is 8 = 2^3, so range is 8 * 16 = 128, selector 3 and shift
    // 144 - 128 = 16. Fourteen keep the same power but leave 224 - 128 = 96. Exact powers such as
    // 16 and 32 leave a shift of 0.
    const SearchCase cases[] = {{9, 128, 3, 16}, {14, 128, 3, 96}, {1, 16, 0, 0}, {16, 256, 4, 0}, {32, 512, 5, 0}};
    for (const SearchCase& c : cases) {
        TTFSearchFields f = TTF_SearchFields(c.count, 16);
        EXPECT_EQ(f.searchRange, c.range) << c.count;
        EXPECT_EQ(f.entrySelector, c.selector) << c.count;
        EXPECT_EQ(f.rangeShift, c.shift) << c.count;
    }
}

// The last argument starts a new sum when true and goes on from the previous call when false, so
// the three calls depend on their order. The second adds the first word to the sum left by the
// first call. A trailing partial word is filled with zero bytes on the right: 5 counts as
// 0x05000000.
TEST(TTFCheckSum, FifthByteIsHighByteOfSecondWordAndSumsContinue) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(TTF_CalcCheckSum(bytes, 5, true), 0x01020304u + 0x05000000u);
    EXPECT_EQ(TTF_CalcCheckSum(bytes, 4, false), 2 * 0x01020304u + 0x05000000u);
    EXPECT_EQ(TTF_CalcCheckSum(bytes, 4, true), 0x01020304u);
}

TEST_F(TtfBuilder, BodyGrowsBy4KUntil32KThenBy32K) {
    TTFTable* t = TTF_AddTable(font, TTF_Tag("glyf"));
    EXPECT_EQ(t->capacity, 1024u);
    // Each pair is a length and the capacity expected on reaching it. Seven 4096-byte steps from
    // 1024 give 29696, which is filled exactly without growing. One more byte still adds 4096, as
    // 29696 is below 32768, giving 33792; the next growth starts above that limit and adds 32768,
    // giving 66560.
    const std::pair<uint32_t, uint32_t> steps[] = {{1025, 5120}, {29696, 29696}, {29697, 33792}, {33793, 66560}};
    for (auto [length, capacity] : steps) {
        while (t->length < length) TTF_PutByte(t, t->length & 0xFF);
        EXPECT_EQ(t->capacity, capacity) << length;
    }
    // The copied contents survive every growth.
    for (uint32_t i = 0; i < t->length; i += 997) ASSERT_EQ(t->body[i], i & 0xFF);
}

TEST_F(TtfBuilder, NineTablesGetSortedDirectoryPaddingAndWholeFileChecksum) {
    // Created out of tag order; 'cvt ' is already a multiple of four long.
    AddFilledTable("post", 32);
    AddHead();
    AddFilledTable("OS/2", 78);
    AddFilledTable("cvt ", 8);
    AddFilledTable("name", 13);
    AddFilledTable("cmap", 5);
    AddFilledTable("hhea", 36);
    AddFilledTable("maxp", 6);
    AddFilledTable("hmtx", 3);
    std::vector<uint8_t> file = Written();
    ASSERT_GE(file.size(), 12u + 16 * 9);
    EXPECT_EQ(U32(file, 0), TTF_VERSION_TRUETYPE);
    EXPECT_EQ(U16(file, 4), 9u);
    // Nine entries give 8 * 16 = 128, exponent 3 and a remainder of 16, as in the search field
    // cases.
    EXPECT_EQ(U16(file, 6), 128u);
    EXPECT_EQ(U16(file, 8), 3u);
    EXPECT_EQ(U16(file, 10), 16u);

    // Tags sort by byte value, which puts the capital letters of OS/2 ahead of the lower-case
    // tags.
    const char* order[] = {"OS/2", "cmap", "cvt ", "head", "hhea", "hmtx", "maxp", "name", "post"};
    const uint32_t lengths[] = {78, 5, 8, 54, 36, 3, 6, 13, 32};
    // Bodies start right after the 12-byte header and nine 16-byte entries, at 156.
    uint32_t expectedOffset = 12 + 16 * 9;
    for (int i = 0; i < 9; ++i) {
        size_t entry = 12 + 16 * size_t(i);
        EXPECT_EQ(std::string(file.begin() + long(entry), file.begin() + long(entry) + 4), order[i]);
        EXPECT_EQ(U32(file, entry + 8), expectedOffset) << order[i];
        EXPECT_EQ(U32(file, entry + 12), lengths[i]) << order[i];
        // Rounds up to a multiple of four: 78 becomes 80, while 8 stays 8. The directory holds the
        // unpadded length, but offsets advance by the padded one.
        uint32_t padded = (lengths[i] + 3) & ~3u;
        for (uint32_t k = lengths[i]; k < padded; ++k) EXPECT_EQ(file[expectedOffset + k], 0) << order[i];
        std::vector<uint8_t> body(file.begin() + expectedOffset, file.begin() + expectedOffset + padded);
        // Bytes 8-11 of head hold the checksum adjustment, which depends on the sum of the whole
        // file. The directory checksum is therefore taken with that field as zero, and the copy is
        // cleared to match before comparing.
        if (std::string(order[i]) == "head") body[8] = body[9] = body[10] = body[11] = 0;
        EXPECT_EQ(U32(file, entry + 4), TTF_CalcCheckSum(body.data(), padded, true)) << order[i];
        expectedOffset += padded;
    }
    // The last table counts with its padding too: 156 + 248 = 404 bytes here.
    EXPECT_EQ(file.size(), expectedOffset);
    // Holds because the adjustment in head brings the sum of the finished file to this constant.
    EXPECT_EQ(TTF_CalcCheckSum(file.data(), uint32_t(file.size()), true), TTF_FILE_CHECKSUM);
}

TEST_F(TtfBuilder, FourteenTablesGetTheirSearchFields) {
    const char* tags[] = {"head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "loca",
                          "glyf", "name", "post", "prep", "cvt ", "init", "fpgm"};
    for (const char* tag : tags) {
        uint32_t packed = 0;
        // The first character ends up in the highest byte: "head" becomes 0x68656164.
        for (int i = 0; i < 4; ++i) packed = (packed << 8) | uint8_t(tag[i]);
        TTFTable* t = TTF_AddTable(font, packed);
        TTF_PutULong(t, 0x12345678);
    }
    std::vector<uint8_t> file = Written();
    EXPECT_EQ(U16(file, 4), 14u);
    EXPECT_EQ(U16(file, 6), 128u);
    EXPECT_EQ(U16(file, 8), 3u);
    EXPECT_EQ(U16(file, 10), 96u);
}

TEST_F(TtfBuilder, WithoutHeadTheFileIsWrittenUnadjustedWithAWarning) {
    pstest::MessageCapture messages;
    AddFilledTable("name", 4);
    std::vector<uint8_t> file = Written();
    // A missing head is not an error: Written expects the return value 0, and the header, one
    // entry and four bytes of body are there.
    EXPECT_EQ(file.size(), 12u + 16 + 4);
    EXPECT_TRUE(messages.contains("TTF-WARNING: There is no `head' table"));
}

// Unlike a missing head, a head without a body stops the whole write, even though the name table
// is intact: the return value is 1 and the file has no bytes.
TEST_F(TtfBuilder, BodylessHeadWritesNothing) {
    pstest::MessageCapture messages;
    AddHead();
    AddFilledTable("name", 4);
    TTFTable* head = font->slots[TTF_SLOT_HEAD];
    pellix::xfree(head->body, "MakeTTF");  // as a failed allocation leaves it
    // The pointer must be cleared after the free, because TearDown still hands this font to
    // TTF_FreeFont.
    head->body = nullptr;
    head->capacity = head->length = 0;
    // Has a name of its own, so a file left by Written cannot be mistaken for output of this call.
    std::string path = TempPath("bodyless.ttf");
    EXPECT_EQ(WriteFont(font, path), 1);
    EXPECT_TRUE(ReadBytes(path).empty());
    EXPECT_TRUE(messages.contains("ERROR MakeTTF: Bodyless table head"));
    EXPECT_TRUE(messages.contains("MakeTTF: Bodyless `head' table."));
}

TEST_F(TtfBuilder, HeadHasItsFixedLayoutAndDates) {
    AddHead();
    TTFTable* t = font->slots[TTF_SLOT_HEAD];
    std::vector<uint8_t> b(t->body, t->body + t->length);
    ASSERT_EQ(b.size(), 54u);
    EXPECT_EQ(U32(b, 12), 0x5F0F3CF5u);
    EXPECT_EQ(U16(b, 18), 1000u);
    // The two dates are 64-bit values at 20 and 28; the high half of the first is zero, and the
    // low halves sit at 24 and 32.
    EXPECT_EQ(U32(b, 20), 0u);
    EXPECT_EQ(U32(b, 24), TTF_HEAD_DATE_LOW);
    EXPECT_EQ(U32(b, 32), TTF_HEAD_DATE_LOW);
    // U16 gives an unsigned value, so -50 is stored as 0xFFCE and needs the cast to compare.
    EXPECT_EQ(int16_t(U16(b, 36)), -50);
    EXPECT_EQ(int16_t(U16(b, 38)), -250);
    EXPECT_EQ(U16(b, 50), 1u);
    EXPECT_EQ(U16(b, 52), 0u);
}

TEST_F(TtfBuilder, MaxpLayoutFollowsTheOutlineKind) {
    TTFMaxpRecord maxp{};
    maxp.numGlyphs = 42;
    maxp.maxComponentDepth = 1;
    MakeTTF_Maxp(font, maxp);
    EXPECT_EQ(font->slots[TTF_SLOT_MAXP]->length, 32u);
    TTFFont* otf = nullptr;
    // Has to be set before TTF_NewFont and MakeTTF_Maxp. The font then gets the OpenType version
    // word, and maxp shrinks from 32 bytes to version 0.5 and the glyph count, dropping
    // maxComponentDepth.
    TTF_OpenTypeMode = true;
    otf = TTF_NewFont();
    MakeTTF_Maxp(otf, maxp);
    TTFTable* t = otf->slots[TTF_SLOT_MAXP];
    std::vector<uint8_t> b(t->body, t->body + t->length);
    EXPECT_EQ(otf->sfntVersion, TTF_VERSION_OPENTYPE);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(U32(b, 0), 0x00005000u);
    EXPECT_EQ(U16(b, 4), 42u);
    TTF_FreeFont(otf);
    TTF_OpenTypeMode = false;
}

TEST_F(TtfBuilder, NameRecordsWidenWindowsTextOnly) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(MakeTTF_AddName(font, 1, 0, 0, 1, abc, 3), 1);
    EXPECT_EQ(MakeTTF_AddName(font, 3, 1, 0x409, 1, abc, 3), 1);
    TTFTable* t = font->slots[TTF_SLOT_NAME];
    std::vector<uint8_t> b(t->body, t->body + t->length);
    EXPECT_EQ(U16(b, 2), 2u);
    // Storage begins behind room for all 16 records, 6 + 16 * 12 = 198, although just two are in
    // use; adding a record therefore does not move text already stored.
    EXPECT_EQ(U16(b, 4), 198u);
    // Record 0: platform 1, three bytes at 0; record 1: platform 3, six bytes at 3.
    EXPECT_EQ(U16(b, 6 + 8), 3u);
    EXPECT_EQ(U16(b, 6 + 10), 0u);
    // Record 1 starts at 6 + 12 = 18. Its text follows the three bytes of record 0 directly, at
    // the odd offset 3, with no alignment between them.
    EXPECT_EQ(U16(b, 18 + 0), 3u);
    EXPECT_EQ(U16(b, 18 + 4), 0x409u);
    EXPECT_EQ(U16(b, 18 + 8), 6u);
    EXPECT_EQ(U16(b, 18 + 10), 3u);
    std::vector<uint8_t> storage(b.begin() + 198, b.end());
    // The platform 3 text is big-endian UTF-16, with a zero byte ahead of each ASCII letter.
    EXPECT_EQ(storage, (std::vector<uint8_t>{'a', 'b', 'c', 0, 'a', 0, 'b', 0, 'c'}));
}

TEST_F(TtfBuilder, NameTableRefusesASeventeenthRecord) {
    const uint8_t x[] = {'x'};
    for (int i = 0; i < TTF_NAME_RECORDS; ++i) ASSERT_EQ(MakeTTF_AddName(font, 1, 0, 0, uint16_t(i), x, 1), 1);
    EXPECT_EQ(MakeTTF_AddName(font, 1, 0, 0, 16, x, 1), 0);
    // The refused call leaves the table as it was: the record area plus sixteen one-byte texts.
    EXPECT_EQ(font->slots[TTF_SLOT_NAME]->length, 198u + 16);
}

// The first word is the number of ranges; the limit and flag pairs follow it.
struct GaspCase {
    const char* list;
    std::vector<uint16_t> words;  // after the version word
};

TEST_F(TtfBuilder, GaspTakesPairsFromTheList) {
    // An empty list still makes a table, with zero ranges. A number without a partner, the 17, is
    // dropped, and an empty number before a comma reads as 0.
    const GaspCase cases[] = {
        {"", {0}},
        {"8,2", {1, 8, 2}},
        {"8,2,65535,3,17", {2, 8, 2, 65535, 3}},
        {",7", {1, 0, 7}},
    };
    for (const GaspCase& c : cases) {
        TTFFont* f = TTF_NewFont();
        EXPECT_EQ(MakeTTF_GaspFrom(f, c.list), 1) << c.list;
        TTFTable* t = f->tables[0];
        std::vector<uint8_t> b(t->body, t->body + t->length);
        ASSERT_EQ(b.size(), 2 + 2 * c.words.size()) << c.list;
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(U16(b, 2 + 2 * i), c.words[i]) << c.list;
        TTF_FreeFont(f);
    }
    EXPECT_EQ(MakeTTF_GaspFrom(font, nullptr), 0);
    EXPECT_EQ(MakeTTF_Gasp(font), 0);  // the test configuration has no "gasp"
    // Neither refused call may leave a table behind in the font.
    EXPECT_EQ(font->tableCount, 0);
}

// length and segCountX2 describe the format 4 subtable. Three segments take 16 + 3 * 8 = 40 bytes
// plus 257 glyph words, 554 in all; two take 32 bytes plus 256 words, 544.
struct CmapCase {
    bool symbol;
    uint32_t length, segCountX2;
};

TEST_F(TtfBuilder, EightBitCmapLayouts) {
    uint16_t glyphs[256] = {};
    // Codes below 32 stay at glyph 0, and code 255 gets 225, which still fits the one-byte entries
    // of format 0.
    for (int c = 32; c < 256; ++c) glyphs[c] = uint16_t(c - 30);
    const CmapCase cases[] = {{false, 554, 6}, {true, 544, 4}};
    for (const CmapCase& c : cases) {
        TTFFont* f = TTF_NewFont();
        MakeTTF_Cmap(f, glyphs, c.symbol);
        TTFTable* t = f->slots[TTF_SLOT_CMAP];
        std::vector<uint8_t> b(t->body, t->body + t->length);
        // The 282 bytes in front are a 4-byte header, two 8-byte encoding records and the 262-byte
        // format 0 subtable.
        ASSERT_EQ(b.size(), 282 + c.length);
        EXPECT_EQ(U32(b, 16), 282u);
        EXPECT_EQ(b[20 + 6 + 0x41], 0x41 - 30);
        EXPECT_EQ(U16(b, 282 + 2), c.length);
        EXPECT_EQ(U16(b, 282 + 6), c.segCountX2);
        // The last word shows the difference between the layouts: the symbol table ends with code
        // 255, while the other has one more word, for a third segment, that repeats the glyph of
        // 0xB7.
        EXPECT_EQ(U16(b, b.size() - 2), c.symbol ? glyphs[255] : glyphs[0xB7]);
        TTF_FreeFont(f);
    }
}

TEST_F(TtfBuilder, UnicodeCmapBridgesThreeGapsButNotFour) {
    uint16_t row0[256] = {}, row3[256] = {};
    row0[0x41] = 5, row0[0x42] = 6, row0[0x46] = 7;  // three unmapped codes between: one segment
    row0[0x4B] = 8;                                  // four between: a new segment
    row0[0xFF] = 9;                                  // segments end with their row
    row3[0x00] = 10;
    const uint16_t* rows[256] = {};
    rows[0] = row0;
    rows[3] = row3;
    MakeTTF_UnicodeCmap(font, rows);
    TTFTable* t = font->slots[TTF_SLOT_CMAP];
    std::vector<uint8_t> b(t->body, t->body + t->length);
    // The subtable follows the 4-byte cmap header and a single 8-byte encoding record.
    const size_t sub = 12;
    uint32_t segX2 = U16(b, sub + 6);
    ASSERT_EQ(segX2, 10u);
    uint32_t n = segX2 / 2;
    // Four segments hold real codes; the fifth, 0xFFFF alone, is the end mark that format 4
    // requires.
    const uint32_t ends[] = {0x46, 0x4B, 0xFF, 0x300, 0xFFFF};
    const uint32_t starts[] = {0x41, 0x4B, 0xFF, 0x300, 0xFFFF};
    // Two padding bytes separate the end codes from the start codes, and the idDelta array lies
    // between the starts and the range offsets. With five segments these are 26, 38 and 58.
    size_t endAt = sub + 14, startAt = endAt + 2 * n + 2, rangeAt = startAt + 4 * n;
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(U16(b, endAt + 2 * i), ends[i]);
        EXPECT_EQ(U16(b, startAt + 2 * i), starts[i]);
    }
    EXPECT_EQ(U16(b, sub + 2), b.size() - sub);
    // Each code's glyph through idRangeOffset, as a reader finds it.
    const std::pair<uint32_t, uint32_t> codes[] = {{0x41, 5}, {0x43, 0}, {0x46, 7}, {0x4B, 8}, {0xFF, 9}, {0x300, 10}};
    for (auto [code, glyph] : codes) {
        uint32_t seg = 0;
        while (ends[seg] < code) ++seg;
        // A range offset counts from its own position in the table, so the word's address is part
        // of the sum. Code 0x43 lies inside the bridged first segment and must find a stored 0
        // there.
        size_t word = rangeAt + 2 * seg;
        EXPECT_EQ(U16(b, word + U16(b, word) + 2 * (code - starts[seg])), glyph) << std::hex << code;
    }
}

}  // namespace
