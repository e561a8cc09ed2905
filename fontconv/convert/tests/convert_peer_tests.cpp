// Real TeX fonts converted and checked by other programs: fontTools reads
// the tables and compares the glyphs with the Type 1 originals, FreeType
// (through fontconfig) opens the files, and the installed fonts are found
// by their family names.
#include <gtest/gtest.h>

#include <sstream>

#include "fontconv/convert/tests/convert_kernel.h"
#include "graphics/drivers/gdi/text.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace converttest;

namespace {

// For every glyph of the converted font that the Type 1 font has: the
// advance and the outline's bounds must agree (TrueType outlines are
// quadratic approximations: bounds may differ by a few units). Prints
// the count of glyphs compared and the worst differences.
const char* kCompareGlyphs = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.t1Lib import T1Font
from fontTools.pens.boundsPen import BoundsPen
converted = TTFont(sys.argv[1])
original = T1Font(sys.argv[2]).getGlyphSet()
glyphs = converted.getGlyphSet()
worst_advance = worst_bounds = compared = 0
for name in converted.getGlyphOrder():
    if name == '.notdef' or name not in original:
        continue
    a = BoundsPen(None); glyphs[name].draw(a)
    b = BoundsPen(None); original[name].draw(b)
    worst_advance = max(worst_advance, abs(glyphs[name].width - round(original[name].width)))
    if (a.bounds is None) != (b.bounds is None):
        worst_bounds = 999
    elif a.bounds:
        worst_bounds = max([worst_bounds] + [abs(x - y) for x, y in zip(a.bounds, b.bounds)])
    compared += 1
print(compared, worst_advance, round(worst_bounds))
)";

const char* kDescribe = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
cmap = f.getBestCmap()
names = f['name']
print(f['maxp'].numGlyphs)
print(' '.join(f.getGlyphOrder()[:4]))
print(names.getName(1, 3, 1, 0x409).toUnicode(), '|', names.getName(2, 1, 0, 0).toUnicode(), '|',
      names.getName(4, 3, 1, 0x409).toUnicode())
for code in [int(c, 16) for c in sys.argv[2:]]:
    print(hex(code), cmap.get(code))
)";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RealFonts : public ConvertKernel {
protected:
    void SetUp() override {
        ConvertKernel::SetUp();
        if (FontTools("import fontTools\nprint('yes')\n", {}) != "yes") GTEST_SKIP() << "fontTools missing";
    }
    // Loads the font and converts it with its own encoding through the
    // operator; the path of the written file, empty when the font is not
    // installed.
    std::string Convert(const std::string& pfb, const std::string& file, const std::string& family,
                        int weight = 400, int italic = 0) {
        PSDict* font = LoadRealFont(pfb);
        if (!font) return "";
        PS_def(PS_userdict, PS_intern("realfont", 1), PS_dictobject(font));
        std::string path = ScratchPath(file);
        EXPECT_EQ(RunPS("/out (" + path + ") (w) file def (" + family + ") " + std::to_string(weight) + " " +
                        std::to_string(italic) + " 0 realfont /Encoding get out realfont converttoTTF out closefile"),
                  0);
        EXPECT_EQ(PS_ocount, 0);
        return path;
    }
};

TEST_F(RealFonts, Cmr10AsTrueTypeMatchesItsType1Glyphs) {
    std::string path = Convert("cmr10.pfb", "cmr10.ttf", "CMR10");
    if (path.empty()) GTEST_SKIP() << "cmr10.pfb not installed";
    std::vector<std::string> d = Lines(FontTools(kDescribe, {path, "41", "7b", "0"}));
    ASSERT_EQ(d.size(), 6u) << FontTools(kDescribe, {path, "41"});
    // cmr10 encodes 131 different glyphs (codes 0-128, then mostly the
    // same again from 160 on, with space, sfthyphen and nbspace new), plus
    // the made-up .notdef.
    EXPECT_EQ(d[0], "132");
    EXPECT_EQ(d[1], ".notdef Gamma Delta Theta");
    EXPECT_EQ(d[2], "CMR10 | Regular | CMR10");
    EXPECT_EQ(d[3], "0x41 A");
    EXPECT_EQ(d[4], "0x7b endash");
    EXPECT_EQ(d[5], "0x0 Gamma");

    std::istringstream compared(FontTools(kCompareGlyphs, {path, Kpsewhich("cmr10.pfb")}));
    int count = 0, advance = -1, bounds = -1;
    compared >> count >> advance >> bounds;
    EXPECT_EQ(count, 131);
    EXPECT_EQ(advance, 0);
    EXPECT_LE(bounds, 3);

    // FreeType reads the file through fontconfig's scanner.
    EXPECT_EQ(CommandOutput("fc-scan --format '%{family}/%{fontformat}/%{weight}' '" + path + "'"), "CMR10/TrueType/80");
}

TEST_F(RealFonts, UtmItalicBoldGetsItsStyleNames) {
    std::string path = Convert("utmr8a.pfb", "utmr8a.ttf", "Pellix Times", 700, 1);
    if (path.empty()) GTEST_SKIP() << "utmr8a.pfb not installed";
    // The font's own encoding is StandardEncoding: 0xE9 is Oslash, 0xB7
    // bullet, which U+2219 reaches as well.
    std::vector<std::string> d = Lines(FontTools(kDescribe, {path, "e9", "2219"}));
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[2], "Pellix Times | Bold Italic | Pellix Times Bold Italic");
    EXPECT_EQ(d[3], "0xe9 Oslash");
    EXPECT_EQ(d[4], "0x2219 bullet");
    EXPECT_EQ(CommandOutput("fc-scan --format '%{family}/%{slant}/%{weight}' '" + path + "'"), "Pellix Times/100/200");
}

TEST_F(RealFonts, Cmmi10AsOpenTypeCarriesEveryGlyphInCff) {
    std::string path = Convert("cmmi10.pfb", "cmmi10.otf", "CMMI10");
    if (path.empty()) GTEST_SKIP() << "cmmi10.pfb not installed";
    std::vector<std::string> d = Lines(FontTools(kDescribe, {path, "f041", "41", "f07b", "7b"}));
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[1].substr(0, 8), ".notdef ");
    EXPECT_EQ(d[3], "0xf041 A");
    EXPECT_EQ(d[4], "0x41 A");
    EXPECT_EQ(d[5], "0xf07b dotlessi");
    EXPECT_EQ(d[6], "0x7b None");  // StandardEncoding has braceleft there
    const char* kCff = "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                       "print(f.sfntVersion == 'OTTO', 'glyf' in f, len(f['CFF '].cff[0].CharStrings) == f['maxp'].numGlyphs)\n";
    EXPECT_EQ(FontTools(kCff, {path}), "True False True");
    std::istringstream compared(FontTools(kCompareGlyphs, {path, Kpsewhich("cmmi10.pfb")}));
    int count = 0, advance = -1, bounds = -1;
    compared >> count >> advance >> bounds;
    EXPECT_GT(count, 120);
    EXPECT_EQ(advance, 0);
    EXPECT_LE(bounds, 1);
    EXPECT_EQ(CommandOutput("fc-scan --format '%{family}/%{fontformat}' '" + path + "'"), "CMMI10/CFF");
}

TEST_F(RealFonts, InstalledFontIsFoundByItsFamilyAndListedInThePool) {
    std::string path = Convert("cmr10.pfb", "installed.ttf", "Pellix Installed CMR");
    if (path.empty()) GTEST_SKIP() << "cmr10.pfb not installed";
    ASSERT_EQ(RunPS("ClearResourcePool (" + path + ") AddFontResource"), 0);
    ASSERT_EQ(PS_ocount, 1);
    EXPECT_TRUE(PS_top().value.word);
    EXPECT_TRUE(MessagesContain("INFO: AddFontResource OK"));
    PS_ocount = 0;
    ASSERT_EQ(RunPS("ResourcePool"), 0);
    EXPECT_EQ(std::string(PS_top().value.string, PS_top().length), path + std::string(1, '\0'));

    pellix::gdi::LogFont request;
    request.height = -100;
    request.face_name = "Pellix Installed CMR";
    auto font = pellix::gdi::CreateFontIndirect(request);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(pellix::gdi::font_family(*font), "Pellix Installed CMR");
    EXPECT_EQ(pellix::gdi::font_file(*font), path);

    // The face exists in weight 400 upright only.
    PS_ocount = 0;
    ASSERT_EQ(RunPS("(Pellix Installed CMR) 400 0 0 checksysfont (pellix installed cmr) 400 0 1 checksysfont "
                    "(Pellix Installed CMR) 700 0 0 checksysfont (Pellix Installed CMR) 400 1 0 checksysfont"),
              0);
    ASSERT_EQ(PS_ocount, 4);
    EXPECT_EQ(PS_ostack[0].value.word, 1u);
    EXPECT_EQ(PS_ostack[1].value.word, 1u);  // names compare without case; the charset is not compared
    EXPECT_EQ(PS_ostack[2].value.word, 0u);
    EXPECT_EQ(PS_ostack[3].value.word, 0u);
    EXPECT_TRUE(MessagesContain("Checking System font: Pellix Installed CMR/700/0/0 - REQUIRED(16)"));

    PS_ocount = 0;
    ASSERT_EQ(RunPS("(" + path + ") RemoveFontResource ClearResourcePool ResourcePool length"), 0);
    EXPECT_TRUE(PS_ostack[0].value.word);
    EXPECT_EQ(PS_top().value.integer, 0);
}

}  // namespace
