// The readers on real fonts against fontTools: DejaVuSans (TrueType
// outlines, post format 2.0) and Latin Modern (OpenType with CFF outlines,
// post format 3.0, so names come from the CFF charset).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "fontconv/truetype/ttf_reader.h"
#include "ps/names.h"
#include "ps/tests/kernel_fixture.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

// One line per fact: "glyph <name> <width> <index>", "code <c> <glyph>",
// "value <key> <n>", "family <utf-16 hex>", "panose <hex>".
const char* const kFontFacts = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
order = f.getGlyphOrder()
for i, name in enumerate(order):
    print('glyph', name, f['hmtx'][name][0], i)
cmap = f['cmap'].getcmap(3, 1) or f['cmap'].getcmap(3, 0)
for c, name in sorted(cmap.cmap.items()):
    if c <= 0xFFFF:
        print('code', c, f.getGlyphID(name))
os2 = f['OS/2']
for key, value in [('numGlyphs', f['maxp'].numGlyphs), ('unitsPerEm', f['head'].unitsPerEm),
                   ('macStyle', f['head'].macStyle), ('WeightClass', os2.usWeightClass),
                   ('WidthClass', os2.usWidthClass), ('fsType', os2.fsType), ('fsSelection', os2.fsSelection)]:
    print('value', key, value)
family = [r for r in f['name'].names if r.platformID == 3 and r.nameID == 1][0]
print('family', family.string.hex())
p = os2.panose
print('panose', bytes([p.bFamilyType, p.bSerifStyle, p.bWeight, p.bProportion, p.bContrast, p.bStrokeVariation,
                       p.bArmStyle, p.bLetterForm, p.bMidline, p.bXHeight]).hex())
)";

// What fontTools reports about one font. The position in glyphs is the glyph index, while codes
// may also hold entries that lead to glyph 0.
struct FontFacts {
    std::vector<std::pair<std::string, int32_t>> glyphs;  // name, width, in glyph order
    std::map<uint32_t, uint32_t> codes;
    std::map<std::string, int32_t> values;
    std::string family, panose;
};

// Reads the script's output word by word, with the first word of a line choosing how the rest is
// read. This relies on values without spaces, which is why family and panose arrive as hex.
FontFacts AskFontTools(const std::string& path) {
    FontFacts facts;
    std::istringstream lines(RunPython(kFontFacts, {path}));
    std::string kind;
    while (lines >> kind) {
        if (kind == "glyph") {
            std::string name;
            int32_t width, index;
            // The index is read just to move past it; the script prints glyphs in order, so
            // appending gives the same number.
            lines >> name >> width >> index;
            facts.glyphs.emplace_back(name, width);
        } else if (kind == "code") {
            uint32_t code, glyph;
            lines >> code >> glyph;
            facts.codes[code] = glyph;
        } else if (kind == "value") {
            std::string key;
            int32_t value;
            lines >> key >> value;
            facts.values[key] = value;
        } else if (kind == "family") {
            lines >> facts.family;
        } else if (kind == "panose") {
            lines >> facts.panose;
        }
    }
    return facts;
}

// Gives a string's bytes in the form the script prints. A null object yields an empty text, so a
// missing key fails the comparison without being dereferenced.
std::string Hex(const PSObject* o) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint32_t i = 0; o && i < o->length; ++i) {
        // char may be signed, and a negative value would give a wrong index after the shift.
        uint8_t b = uint8_t(o->value.string[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

class TtfReaderPeer : public pstest::Kernel {
protected:
    // Runs the metrics and info readers on one font and compares each result with the facts. A
    // skip in here leaves this function alone, so the tests consist of this one call.
    void CompareWithFontTools(const std::string& path) {
        if (path.empty()) GTEST_SKIP() << "font not installed";
        if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
        FontFacts facts = AskFontTools(path);
        ASSERT_FALSE(facts.glyphs.empty());

        // The last argument selects what the glyph names lead to: advance widths when true, glyph
        // indices when false.
        PSDict* widths = ttf_loadmetrics(path.c_str(), nullptr, true);
        PSDict* indices = ttf_loadmetrics(path.c_str(), nullptr, false);
        ASSERT_TRUE(widths && indices);
        for (size_t g = 0; g < facts.glyphs.size(); ++g) {
            const auto& [name, width] = facts.glyphs[g];
            PSObject* w = PS_lookup(widths, PS_intern(name.c_str(), 1));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_EQ(w->value.integer, width) << name;
            PSObject* i = PS_lookup(indices, PS_intern(name.c_str(), 1));
            ASSERT_NE(i, nullptr) << name;
            EXPECT_EQ(i->value.integer, int32_t(g)) << name;
        }
        // Each known name was found above; equal counts now rule out extra keys in the dictionary.
        EXPECT_EQ(widths->length, int32_t(facts.glyphs.size()));

        PSDict* info = ttf_info(path.c_str());
        ASSERT_NE(info, nullptr);
        // The script prints these values under the same keys the info dictionary uses, so one loop
        // serves them all.
        for (const auto& [key, value] : facts.values) {
            PSObject* o = PS_lookup(info, PS_intern(key.c_str(), 1));
            ASSERT_NE(o, nullptr) << key;
            EXPECT_EQ(o->value.integer, value) << key;
        }
        EXPECT_EQ(Hex(PS_lookup(info, PS_intern("Family", 1))), facts.family);
        EXPECT_EQ(Hex(PS_lookup(info, PS_intern("Panose", 1))), facts.panose);
        PSObject* cmap = PS_lookup(info, PS_intern("CMap", 1));
        ASSERT_NE(cmap, nullptr);
        size_t mapped = 0;
        for (uint32_t high = 0; high < 256; ++high) {
            const PSObject& row = cmap->value.array[high];
            // A high byte without a string row is passed over here. Codes that should have been in
            // it go unnoticed in this loop, and the count of mapped codes after it catches them.
            if (PS_typeof(row) != PS_UNICODESTRING) continue;
            for (uint32_t low = 0; low < 256; ++low) {
                uint32_t code = high * 256 + low;
                auto found = facts.codes.find(code);
                // Checks both directions within a row: a code fontTools does not know must hold
                // glyph 0. Code 0x2019, for example, is element 0x19 of row 0x20.
                EXPECT_EQ(row.value.unicode[low], found == facts.codes.end() ? 0u : found->second) << code;
                mapped += row.value.unicode[low] != 0;
            }
        }
        size_t expected = 0;
        // Codes that lead to glyph 0 are left out, since the rows cannot tell them from unmapped
        // ones. The script stops at 0xFFFF, the last code that 256 rows of 256 can hold.
        for (const auto& [code, glyph] : facts.codes) expected += glyph != 0;
        EXPECT_EQ(mapped, expected);
        // Post lists glyph names by index, so it is compared by position and not by lookup.
        PSObject* post = PS_lookup(info, PS_intern("Post", 1));
        ASSERT_TRUE(post && post->length == facts.glyphs.size());
        for (size_t g = 0; g < facts.glyphs.size(); ++g)
            EXPECT_EQ(PS_namestring(int32_t(post->value.array[g].value.word)), facts.glyphs[g].first);
    }
};

TEST_F(TtfReaderPeer, DejaVuSansAsFontToolsReadsIt) { CompareWithFontTools(DejaVuSansPath()); }

// An empty path from the search makes the comparison skip, so the test does not fail where the
// font is absent.
TEST_F(TtfReaderPeer, LatinModernOpenTypeNamesFromItsCharset) { CompareWithFontTools(KpseFind("lmroman10-regular.otf")); }

}  // namespace
