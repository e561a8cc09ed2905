// The CFF reader on Latin Modern's CFF table against fontTools: names,
// DICT values, charset and the bytes of every charstring.
#include <gtest/gtest.h>

#include <sstream>

#include "fontconv/truetype/cff_reader.h"
#include "fontconv/truetype/ttf_reader.h"
#include "ps/tests/kernel_fixture.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

// FNV-1a, on both sides, to compare charstring bytes without printing them.
const char* const kCffFacts = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
cff = f['CFF '].cff
name = cff.fontNames[0]
td = cff[name]
priv = td.Private
print('name', name)
print('strings', td.FullName, td.FamilyName, td.Weight)
print('numbers', ' '.join(str(v) for v in td.FontBBox), td.ItalicAngle, td.UnderlinePosition, td.UnderlineThickness)
print('blues', ' '.join(str(v) for v in priv.BlueValues))
print('stems', priv.StdHW, priv.StdVW)
print('subrs', len(priv.Subrs) if hasattr(priv, 'Subrs') else 0, len(cff.GlobalSubrs))
print('glyphs', len(td.charset))
for g in td.charset:
    h = 0xcbf29ce484222325
    for b in td.CharStrings[g].bytecode:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    print('glyph', g, h)
)";

// Must stay in step with the Python loop in kCffFacts: the same start value and factor, and the
// xor before the multiplication. The unsigned 64-bit product wraps by itself, which Python has to
// imitate with its mask.
uint64_t Fnv1a(const uint8_t* bytes, uint32_t length) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

class CffReaderPeer : public pstest::Kernel {};

TEST_F(CffReaderPeer, LatinModernCffTableAsFontToolsReadsIt) {
    std::string path = KpseFind("lmroman10-regular.otf");
    if (path.empty()) GTEST_SKIP() << "lmroman10-regular.otf not installed";
    if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
    // The facts are consumed strictly in the order the script prints them, so a print added or
    // moved there needs the same change in the extractions below.
    std::istringstream facts(RunPython(kCffFacts, {path}));

    TTFFont* font = ttf_load(path.c_str());
    ASSERT_NE(font, nullptr);
    TTFTable* table = nullptr;
    // The tag is four characters long, so the blank after CFF belongs to it.
    for (int i = 0; i < font->tableCount; ++i)
        if (font->tables[i]->tag == TTF_Tag("CFF ")) table = font->tables[i];
    ASSERT_NE(table, nullptr);
    CffReader reader;
    ASSERT_EQ(CFF_Scan(&reader, table->body, table->length), 1);
    ASSERT_EQ(reader.fontCount, 1);
    const CffFontRecord& f = reader.fonts[0];

    std::string kind, text;
    facts >> kind >> text;
    EXPECT_EQ(f.name, text);
    std::string fullName, familyName, weight;
    // Extraction stops at blanks, so this works only while each of the three strings is a single
    // word; a blank inside one would shift every later field.
    facts >> kind >> fullName >> familyName >> weight;
    EXPECT_EQ(CFF_String(&reader, f.FullName), fullName);
    EXPECT_EQ(CFF_String(&reader, f.FamilyName), familyName);
    EXPECT_EQ(CFF_String(&reader, f.Weight), weight);
    // Four FontBBox values, then the italic angle, underline position and underline thickness, all
    // from one printed line.
    float numbers[7];
    facts >> kind;
    for (float& n : numbers) facts >> n;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f.FontBBox[i], numbers[i]) << i;
    EXPECT_FLOAT_EQ(f.ItalicAngle, numbers[4]);
    EXPECT_FLOAT_EQ(f.UnderlinePosition, numbers[5]);
    EXPECT_FLOAT_EQ(f.UnderlineThickness, numbers[6]);
    std::string line;
    // The first getline only finishes the numbers line, whose newline the extraction left behind;
    // the second one fetches the blues line.
    std::getline(facts, line);
    std::getline(facts, line);
    // Skips the six characters of "blues " so that only numbers remain and the loop ends with the
    // line.
    std::istringstream blues(line.substr(6));
    int32_t value;
    int n = 0;
    while (blues >> value) EXPECT_EQ(f.BlueValues[n++], value);
    // n is now the number of values fontTools printed, so the end mark here proves that the reader
    // found no further ones.
    EXPECT_EQ(f.BlueValues[n], CFF_ARRAY_END);
    float stdHW, stdVW;
    facts >> kind >> stdHW >> stdVW;
    EXPECT_FLOAT_EQ(f.StdHW, stdHW);
    EXPECT_FLOAT_EQ(f.StdVW, stdVW);
    uint32_t localSubrs, globalSubrs, glyphs;
    facts >> kind >> localSubrs >> globalSubrs >> kind >> glyphs;
    // Without local subroutines the script prints 0, so the reader's count is used only when its
    // flag is set.
    EXPECT_EQ(f.hasLocalSubrs ? f.localSubrs.count : 0u, localSubrs);
    EXPECT_EQ(reader.globalSubrs.count, globalSubrs);
    // Both sizes are asserted, not just expected, because the loop indexes the charset and the
    // CharStrings up to glyphs.
    ASSERT_EQ(f.charStrings.count, glyphs);
    ASSERT_EQ(f.charset.size(), glyphs);
    for (uint32_t g = 0; g < glyphs; ++g) {
        std::string name;
        uint64_t hash;
        facts >> kind >> name >> hash;
        EXPECT_EQ(CFF_String(&reader, f.charset[g]), name) << g;
        uint32_t length = 0;
        const uint8_t* bytes = CFF_IndexEntry(&reader, f.charStrings, g, &length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(Fnv1a(bytes, length), hash) << name;
    }
    TTF_FreeFont(font);
}

}  // namespace
