// Files of the table builder opened by fontTools: checksums, directory
// order and the values of the fixed-layout tables.
#include <gtest/gtest.h>

#include "fontconv/truetype/ttf_tables.h"
#include "fontconv/truetype/ttf_write.h"
#include "ps/tests/kernel_fixture.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

// Builds a three-glyph font in OpenType mode, writes it to a temporary file and lets fontTools
// read it back. The Python script prints one labelled line per fact, and the test searches that
// output for the expected text. Opening with checkChecksums=2 makes fontTools raise on a wrong
// checksum instead of warning, and touching f[tag] forces each table to be parsed. The font has to
// be finished and written before the script runs, since the two sides share nothing but the file.
const char* const kDumpScript = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], checkChecksums=2)
tags = [t for t in f.reader.tables.keys()]
print('sorted', tags == sorted(tags, key=lambda t: t.encode('latin-1')))
for tag in sorted(f.keys()):
    if tag != 'GlyphOrder':
        f[tag]
print('upem', f['head'].unitsPerEm, 'box', f['head'].xMin, f['head'].yMin, f['head'].xMax, f['head'].yMax)
print('hhea', f['hhea'].ascent, f['hhea'].numberOfHMetrics)
print('glyphs', f['maxp'].numGlyphs)
for r in f['name'].names:
    print('name', r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode())
cmap = f['cmap'].getBestCmap()
print('cmap', ' '.join('%04X:%d' % (c, f.getGlyphID(cmap[c])) for c in sorted(cmap)))
print('gasp', sorted(f['gasp'].gaspRange.items()))
)";

class TtfBuilderPeer : public pstest::Kernel {};

TEST_F(TtfBuilderPeer, FontToolsOpensTheFileWithCorrectChecksums) {
    if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
    // The mode is a global set before TTF_NewFont, so the font and its maxp table are both made
    // under it; it is put back to false once the font is freed.
    TTF_OpenTypeMode = true;
    TTFFont* font = TTF_NewFont();
    TTFHeadRecord head{};
    head.fontRevision = 0x00010000, head.flags = 3, head.unitsPerEm = 1000;
    head.xMin = -40, head.yMin = -250, head.xMax = 990, head.yMax = 750;
    MakeTTF_Head(font, head, 0);
    TTFHheaRecord hhea{};
    // The three metrics must agree with numGlyphs below and with the three advance and bearing
    // pairs put into hmtx.
    hhea.ascender = 1000, hhea.lineGap = 1000, hhea.caretSlopeRise = 1, hhea.numberOfHMetrics = 3;
    MakeTTF_Hhea(font, hhea);
    TTFMaxpRecord maxp{};
    maxp.numGlyphs = 3;
    MakeTTF_Maxp(font, maxp);
    // The index is the name ID: entry 4 is "Test Regular". Two platforms times eight IDs make 16
    // records, exactly what the name table takes.
    const char* texts[8] = {"Copyright", "Test", "Regular", "Pellix:Test", "Test Regular", "0.00", "Test", "Unknown"};
    for (uint16_t platform : {1, 3})
        for (uint16_t id = 0; id < 8; ++id)
            MakeTTF_AddName(font, platform, platform == 3 ? 1 : 0, platform == 3 ? 0x409 : 0, id,
                            reinterpret_cast<const uint8_t*>(texts[id]), uint32_t(std::strlen(texts[id])));
    uint16_t row0[256] = {}, row32[256] = {};
    // Rows are indexed by the high byte, so 0x19 in row 0x20 is U+2019, which shares glyph 2 with
    // 'B'.
    row0['A'] = 1, row0['B'] = 2, row32[0x19] = 2;
    const uint16_t* rows[256] = {};
    rows[0] = row0, rows[0x20] = row32;
    MakeTTF_UnicodeCmap(font, rows);
    MakeTTF_GaspFrom(font, "8,2,65535,3");
    TTFTable* hmtx = TTF_SlotTable(font, TTF_SLOT_HMTX, TTF_Tag("hmtx"));
    for (int g = 0; g < 3; ++g) TTF_PutUShort(hmtx, 500), TTF_PutUShort(hmtx, 0);
    TTFTable* post = TTF_SlotTable(font, TTF_SLOT_POST, TTF_Tag("post"));
    // Version 3.0 carries no glyph names, so the version and seven zero longs, 32 bytes, are the
    // whole table.
    TTF_PutULong(post, 0x00030000);
    for (int i = 0; i < 7; ++i) TTF_PutULong(post, 0);
    std::string path = TempPath("peer.otf");
    ASSERT_EQ(WriteFont(font, path), 0);
    TTF_FreeFont(font);
    TTF_OpenTypeMode = false;

    std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(TTF_CalcCheckSum(bytes.data(), uint32_t(bytes.size()), true), TTF_FILE_CHECKSUM);
    std::string dump = RunPython(kDumpScript, {path});
    ASSERT_FALSE(dump.empty()) << "fontTools refused the file";
    EXPECT_NE(dump.find("sorted True"), std::string::npos) << dump;
    EXPECT_NE(dump.find("upem 1000 box -40 -250 990 750"), std::string::npos) << dump;
    EXPECT_NE(dump.find("hhea 1000 3"), std::string::npos) << dump;
    EXPECT_NE(dump.find("glyphs 3"), std::string::npos) << dump;
    EXPECT_NE(dump.find("name 1 0 0 4 Test Regular"), std::string::npos) << dump;
    // 1033 is the decimal form of the language 0x409 given above.
    EXPECT_NE(dump.find("name 3 1 1033 3 Pellix:Test"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cmap 0041:1 0042:2 2019:2"), std::string::npos) << dump;
    EXPECT_NE(dump.find("gasp [(8, 2), (65535, 3)]"), std::string::npos) << dump;
}

}  // namespace
