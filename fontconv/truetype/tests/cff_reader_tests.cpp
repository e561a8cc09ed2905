// The CFF reader on small tables assembled byte by byte.
#include <gtest/gtest.h>

#include <random>

#include "fontconv/truetype/cff_reader.h"
#include "ps/names.h"
#include "ps/tests/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An INDEX with one-byte offsets.
Bytes Index(const std::vector<Bytes>& entries) {
    // An empty INDEX is nothing but its two-byte count: no offset size and no offsets follow.
    if (entries.empty()) return {0, 0};
    // The count with its high byte first, the offset size 1, and the first offset, which is 1
    // because offsets count from the byte before the data.
    Bytes out = {uint8_t(entries.size() >> 8), uint8_t(entries.size()), 1, 1};
    uint8_t offset = 1;
    // Each offset pushed is the end of one entry and the start of the next. The single entry
    // "Test" gives 0 1 1 1 5 and then its four letters. With one-byte offsets the entries together
    // may hold at most 254 bytes, or the offset wraps.
    for (const Bytes& e : entries) out.push_back(offset += uint8_t(e.size()));
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

// A DICT integer in its five-byte form, so offsets can be patched in place.
Bytes Int5(int32_t v) { return {29, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// What a test may vary in the table. The defaults give four glyphs, no strings of its own and the
// predefined charset.
struct TableSpec {
    std::vector<std::string> strings;
    Bytes charset;            // placed after the CharStrings; empty: offset 0 (ISOAdobe)
    Bytes privateDict = {139 + 7, 139 - 5, 6};  // BlueValues [7 2], given as the deltas 7 and -5
    int glyphs = 4;
};

// header, Name, Top DICT, String, Global Subr INDEXes, then the Private
// DICT, the CharStrings and the charset.
Bytes MakeTable(const TableSpec& spec) {
    // Version 1.0, a header of four bytes and an offset size of 1.
    Bytes head = {1, 0, 4, 1};
    Append(head, Index({{'T', 'e', 's', 't'}}));
    // Fixed-size Top DICT: FullName SID 391, charset, CharStrings, Private.
    auto topDict = [&](int32_t charset, int32_t charStrings, int32_t privSize, int32_t privOffset) {
        // Operands come before their operator: 2 is FullName, 15 charset, 17 CharStrings, and 18
        // Private, which takes the size first and then the offset.
        Bytes d = Int5(391);
        d.push_back(2);
        Append(d, Int5(charset)), d.push_back(15);
        Append(d, Int5(charStrings)), d.push_back(17);
        Append(d, Int5(privSize)), Append(d, Int5(privOffset)), d.push_back(18);
        return d;
    };
    std::vector<Bytes> strings;
    for (const std::string& s : spec.strings) strings.emplace_back(s.begin(), s.end());
    // Every operand takes five bytes whatever its value, so a DICT of zeros has the final size and
    // the offsets can be worked out before the real one is built: 29 bytes of DICT, 34 with its
    // INDEX.
    size_t topSize = Index({topDict(0, 0, 0, 0)}).size();
    // The final 2 is the empty Global Subr INDEX. With the default spec this is 13 + 34 + 2 + 2 =
    // 51, which puts the CharStrings at 54 and the end of the table at 66. The appends below must
    // keep this same order, or the offsets point elsewhere.
    size_t privateAt = head.size() + topSize + Index(strings).size() + 2;
    size_t charStringsAt = privateAt + spec.privateDict.size();
    std::vector<Bytes> glyphs(size_t(spec.glyphs), Bytes{14});  // endchar
    size_t charsetAt = charStringsAt + Index(glyphs).size();
    Bytes table = head;
    Append(table, Index({topDict(spec.charset.empty() ? 0 : int32_t(charsetAt), int32_t(charStringsAt),
                                 int32_t(spec.privateDict.size()), int32_t(privateAt))}));
    Append(table, Index(strings));
    Append(table, Index({}));
    Append(table, spec.privateDict);
    Append(table, Index(glyphs));
    Append(table, spec.charset);
    return table;
}

class CffTable : public pstest::Kernel {};

TEST_F(CffTable, EmptyStringAndGlobalSubrIndexesStillFindTheCharStrings) {
    TableSpec spec;
    Bytes table = MakeTable(spec);
    CffReader reader;
    ASSERT_EQ(CFF_Scan(&reader, table.data(), uint32_t(table.size())), 1);
    ASSERT_EQ(reader.fontCount, 1);
    const CffFontRecord& font = reader.fonts[0];
    EXPECT_EQ(font.name, "Test");
    EXPECT_EQ(font.charStrings.count, 4u);
    EXPECT_EQ(reader.strings.count, 0u);
    EXPECT_EQ(reader.globalSubrs.count, 0u);
    EXPECT_FALSE(font.hasLocalSubrs);  // no Subrs in the Private DICT
    // Offset 0: the ISOAdobe charset, SIDs in glyph order.
    EXPECT_EQ(font.charset, (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_STREQ(CFF_String(&reader, font.charset[3]), "quotedbl");
    // The second value is 7 - 5 = 2, and the end mark follows directly.
    EXPECT_EQ(std::vector<int32_t>(font.BlueValues, font.BlueValues + 3), (std::vector<int32_t>{7, 2, CFF_ARRAY_END}));
    // Neither the underline position nor the matrix is in the Top DICT built here, so these are
    // the defaults of the format.
    EXPECT_EQ(font.UnderlinePosition, -100);
    EXPECT_FLOAT_EQ(font.FontMatrix[0], 0.001f);
}

TEST_F(CffTable, StringsPastTheIndexAreUnknown) {
    TableSpec spec;
    spec.strings = {"Alpha", "Beta"};
    Bytes table = MakeTable(spec);
    CffReader reader;
    ASSERT_EQ(CFF_Scan(&reader, table.data(), uint32_t(table.size())), 1);
    // SIDs 0 to 390 are the standard strings, so 391 is the first entry of the table's own String
    // INDEX and 392 the second.
    EXPECT_STREQ(CFF_String(&reader, reader.fonts[0].FullName), "Alpha");
    EXPECT_STREQ(CFF_String(&reader, 392), "Beta");
    EXPECT_STREQ(CFF_String(&reader, 393), "Unknown");  // 391 + the string count
    EXPECT_STREQ(CFF_String(&reader, 390), "Semibold");
}

// sids is the whole charset expected for the default four glyphs, with glyph 0 (SID 0) included
// although the charset bytes never list it.
struct CharsetCase {
    const char* label;
    Bytes charset;
    std::vector<uint16_t> sids;
};

TEST_F(CffTable, CharsetFormatsFillTheGlyphsAndCutTheSurplus) {
    // Format 0 lists one SID per glyph. Format 1 has ranges of a first SID and a one-byte count of
    // those after it: 34 with 2 gives 34, 35, 36. In the surplus case 10 stands alone and the
    // range from 34 fills just the two glyphs left. Format 2 has a two-byte count. An unknown
    // format yields SIDs in glyph order, and a range cut before its count adds nothing.
    const CharsetCase cases[] = {
        {"format 0", {0, 0, 34, 0, 35, 0, 36}, {0, 34, 35, 36}},
        {"format 1 exact", {1, 0, 34, 2}, {0, 34, 35, 36}},
        {"format 1 surplus", {1, 0, 10, 0, 0, 34, 200}, {0, 10, 34, 35}},
        {"format 2", {2, 0, 50, 0, 2}, {0, 50, 51, 52}},
        {"unknown format", {7, 1, 2, 3}, {0, 1, 2, 3}},
        {"cut ranges", {1, 0, 34}, {0}},
    };
    // MakeTable puts the charset last, so a short one also ends the table.
    for (const CharsetCase& c : cases) {
        TableSpec spec;
        spec.charset = c.charset;
        Bytes table = MakeTable(spec);
        CffReader reader;
        ASSERT_EQ(CFF_Scan(&reader, table.data(), uint32_t(table.size())), 1) << c.label;
        EXPECT_EQ(reader.fonts[0].charset, c.sids) << c.label;
    }
}

TEST_F(CffTable, PredefinedCharsetsEndWithTheirSet) {
    Bytes table = MakeTable(TableSpec());
    CffReader reader;
    ASSERT_EQ(CFF_Scan(&reader, table.data(), uint32_t(table.size())), 1);
    EXPECT_STREQ(CFF_String(&reader, CffExpertCharset[1]), "space");
    EXPECT_STREQ(CFF_String(&reader, CffExpertCharset[CFF_EXPERT_GLYPHS - 1]), "Ydieresissmall");
    EXPECT_STREQ(CFF_String(&reader, CffExpertSubsetCharset[CFF_EXPERT_SUBSET_GLYPHS - 1]), "commainferior");
}

// read picks the one field that the operator at the end of dict should have set.
struct DictCase {
    const char* label;
    Bytes dict;
    float (*read)(const CffFontRecord&);
    float expected;
};

TEST_F(CffTable, DictOperandsInEveryEncoding) {
    // Reals are packed in half-bytes: 0a 5f is 0, point, 5, end; e2 a2 5c 2f is minus, 2, point,
    // 2, 5, E-, 2, end. A single byte is the value plus 139. 247 0 is 0 * 256 + 0 + 108 = 108, and
    // 252 1 is -(1 * 256) - 1 - 108 = -365. 28 and 29 lead two and four bytes in two's complement.
    // The cut operand lacks its second byte, so StdHW stays 0.
    const DictCase cases[] = {
        {"real 0.5", {30, 0x0a, 0x5f, 12, 9}, [](const CffFontRecord& f) { return f.BlueScale; }, 0.5f},
        {"real -2.25E-2", {30, 0xe2, 0xa2, 0x5c, 0x2f, 12, 9}, [](const CffFontRecord& f) { return f.BlueScale; }, -0.0225f},
        {"byte", {139 + 100, 10}, [](const CffFontRecord& f) { return f.StdHW; }, 100},
        {"two bytes positive", {247, 0, 11}, [](const CffFontRecord& f) { return f.StdVW; }, 108},
        {"two bytes negative", {252, 1, 20}, [](const CffFontRecord& f) { return f.defaultWidthX; }, -365},
        {"short", {28, 0x80, 0x00, 21}, [](const CffFontRecord& f) { return f.nominalWidthX; }, -32768},
        {"long", {29, 0, 1, 0, 0, 19}, [](const CffFontRecord& f) { return float(f.SubrsOffset); }, 65536},
        {"default lenIV", {}, [](const CffFontRecord& f) { return float(f.lenIV); }, -1},
        {"cut operand", {28, 0x01}, [](const CffFontRecord& f) { return f.StdHW; }, 0},
    };
    for (const DictCase& c : cases) {
        // A new record for each case, so that a field the DICT leaves alone shows its default.
        CffFontRecord font;
        CFF_ScanDict(c.dict.data(), uint32_t(c.dict.size()), &font, 1);
        EXPECT_FLOAT_EQ(c.read(font), c.expected) << c.label;
    }
}

TEST_F(CffTable, DeltaArraysAddUpAndStopAt31Values) {
    // Each operand is a difference from the value before: -20, -20 + 20 = 0, 0 + 100 = 100, 100 +
    // 10 = 110.
    Bytes dict = {139 - 20, 139 + 20, 139 + 100, 139 + 10, 6};
    // Forty steps of 1 would run up to 40; the array keeps 31 values, so index 30 holds 31 and
    // index 31 is left for the end mark.
    for (int i = 0; i < 40; ++i) dict.push_back(139 + 1);
    dict.push_back(12), dict.push_back(12);
    CffFontRecord font;
    CFF_ScanDict(dict.data(), uint32_t(dict.size()), &font, 1);
    EXPECT_EQ(std::vector<int32_t>(font.BlueValues, font.BlueValues + 5),
              (std::vector<int32_t>{-20, 0, 100, 110, CFF_ARRAY_END}));
    EXPECT_EQ(font.StemSnapH[30], 31);
    EXPECT_EQ(font.StemSnapH[31], CFF_ARRAY_END);
    // This DICT has no OtherBlues, yet the array must already be ended, since readers go by the
    // mark.
    EXPECT_EQ(font.OtherBlues[0], CFF_ARRAY_END);
}

TEST_F(CffTable, UnknownAndCidOperatorsAreReported) {
    pstest::MessageCapture messages;
    // Three operands with 12 30, the operator that marks a CID font, then 5 with the unassigned 12
    // 40, then 9 with 13 for UniqueID. The two-byte operator 12 40 is reported as 100 + 40 = 140.
    const Bytes dict = {139, 139, 139, 12, 30, 139 + 5, 12, 40, 139 + 9, 13};
    CffFontRecord font;
    CFF_ScanDict(dict.data(), uint32_t(dict.size()), &font, 0);
    EXPECT_TRUE(messages.contains("WARNING: There is CID font - yet not unsupported"));
    EXPECT_TRUE(messages.contains("CFF_WARNING: unknown dict code: 140"));
    EXPECT_EQ(font.UniqueID, 9);  // the unknown operator's operand stays below it
}

TEST_F(CffTable, CutTablesStopTheScan) {
    Bytes table = MakeTable(TableSpec());
    // The cuts fall in turn at nothing at all, inside the header, in the Name INDEX (bytes 4 to
    // 12), in the Top DICT INDEX (13 to 46), and in the CharStrings data, of which only the first
    // of four bytes is left.
    for (size_t length : {size_t(0), size_t(3), size_t(8), size_t(20), table.size() - 3}) {
        CffReader reader;
        EXPECT_EQ(CFF_Scan(&reader, table.data(), uint32_t(length)), 0) << length;
    }
}

// Damaged tables: the scan answers or refuses, and never reads outside
// the table (the sanitizer build watches).
TEST_F(CffTable, DamagedTablesNeverReadOutside) {
    TableSpec spec;
    spec.strings = {"odd.name"};
    spec.charset = {1, 0, 34, 2};
    const Bytes whole = MakeTable(spec);
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::mt19937 random(99);
    pstest::MessageCapture quiet;
    for (int round = 0; round < 2000; ++round) {
        // Starts again from the whole table, so that damage does not pile up over the rounds and
        // at most four bytes differ.
        Bytes table = whole;
        for (int k = 0; k < 4; ++k) table[random() % table.size()] = uint8_t(random());
        std::vector<int32_t> names;
        // The result is ignored on purpose: with random damage either answer is acceptable.
        CFF_LoadGlyphNames(table.data(), uint32_t(table.size()), 6, &names);
    }
}

TEST_F(CffTable, GlyphNamesFromTheCharsetAndUnknownPastIt) {
    TableSpec spec;
    spec.strings = {"odd.name"};
    spec.charset = {0, 0x01, 0x87, 0, 34, 0, 35};  // SID 391, then A and B
    Bytes table = MakeTable(spec);
    std::vector<int32_t> names;
    pstest::MessageCapture messages;
    // Asks for six names although the font has four glyphs; the last two must still be filled in,
    // as "Unknown".
    ASSERT_EQ(CFF_LoadGlyphNames(table.data(), uint32_t(table.size()), 6, &names), 1);
    std::vector<std::string> texts;
    for (int32_t id : names) texts.push_back(PS_namestring(id));
    EXPECT_EQ(texts, (std::vector<std::string>{".notdef", "odd.name", "A", "B", "Unknown", "Unknown"}));
    EXPECT_TRUE(messages.contains("WARNING: Loading post info from CFF table ... "));
}

}  // namespace
