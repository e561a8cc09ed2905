// cmr10's glyphs converted to quadratic TrueType glyphs, compared by
// fontTools with the cubic outlines of the Type 1 font itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>

#include "fontconv/truetype/t1_to_tt.h"
#include "fontconv/truetype/ttf_tables.h"
#include "ps/names.h"
#include "ps/tests/kernel_fixture.h"
#include "ps/vm.h"
#include "support/charstrings.h"
#include "support/font_files.h"

using namespace ttftest;

namespace {

// For each glyph: the largest distance from a point of the original
// outline to the converted one and back, and both advance widths.
const char* const kCompare = R"(
import sys
import numpy as np
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen

class Sampler(BasePen):
    def __init__(self, glyphSet):
        super().__init__(glyphSet)
        self.contours = []
    def _moveTo(self, p):
        self.contours.append([p])
    def _lineTo(self, p):
        self.contours[-1].append(p)
    def _curveToOne(self, p1, p2, p3):
        p0 = self._getCurrentPoint()
        for t in np.linspace(0, 1, 25)[1:]:
            u = 1 - t
            self.contours[-1].append(tuple(u**3 * np.array(p0) + 3 * u * u * t * np.array(p1) +
                                           3 * u * t * t * np.array(p2) + t**3 * np.array(p3)))
    def _qCurveToOne(self, p1, p2):
        p0 = self._getCurrentPoint()
        for t in np.linspace(0, 1, 25)[1:]:
            u = 1 - t
            self.contours[-1].append(tuple(u * u * np.array(p0) + 2 * u * t * np.array(p1) + t * t * np.array(p2)))
    def _closePath(self):
        self.contours[-1].append(self.contours[-1][0])

def sample(glyphSet, name):
    pen = Sampler(glyphSet)
    glyphSet[name].draw(pen)
    return pen.contours

def deviation(a, b):
    points = np.array([p for c in a for p in c], dtype=float)
    starts = np.array([c[i] for c in b for i in range(len(c) - 1)], dtype=float)
    ends = np.array([c[i + 1] for c in b for i in range(len(c) - 1)], dtype=float)
    if len(points) == 0 or len(starts) == 0:
        return 0.0 if len(points) == len(starts) else 1e9
    d = ends - starts
    lengths = np.maximum((d * d).sum(1), 1e-12)
    worst = 0.0
    for p in points:
        t = np.clip(((p - starts) * d).sum(1) / lengths, 0, 1)
        nearest = starts + t[:, None] * d
        worst = max(worst, np.sqrt(((nearest - p) ** 2).sum(1)).min())
    return worst

t1 = T1Font(sys.argv[1]).getGlyphSet()
tt = TTFont(sys.argv[2], checkChecksums=2)
ttGlyphs = tt.getGlyphSet()
for name in tt.getGlyphOrder()[1:]:
    a, b = sample(t1, name), sample(ttGlyphs, name)
    print(name, round(deviation(a, b), 2), round(deviation(b, a), 2), t1[name].width, ttGlyphs[name].width,
          tt['glyf'][name].numberOfContours, len(a))
)";

class T1ToTtPeer : public pstest::Kernel {};

TEST_F(T1ToTtPeer, Cmr10GlyphsStayCloseToTheirCubicOutlines) {
    std::string pfb = KpseFind("cmr10.pfb");
    if (pfb.empty()) GTEST_SKIP() << "cmr10.pfb not installed";
    if (!HaveFontTools()) GTEST_SKIP() << "fontTools is not installed";
    Type1FontData data;
    ASSERT_TRUE(ReadType1Font(pfb, &data));
    ASSERT_GT(data.charStrings.size(), 100u);

    PSObject subrs = PS_newarray(uint32_t(data.subrs.size()));
    for (size_t i = 0; i < data.subrs.size(); ++i) subrs.value.array[i] = StringObject(data.subrs[i]);
    PSDict* charStrings = PS_newdict(int32_t(data.charStrings.size()));
    for (const auto& [name, bytes] : data.charStrings) PS_def(charStrings, PS_intern(name.c_str(), 1), StringObject(bytes));

    TTF_OpenTypeMode = false;
    TTFFont* font = TTF_NewFont();
    TTF_BeginConversion(nullptr, charStrings, subrs, PS_make_null(), PS_make_null(), 4, 0, true);
    TTF_SetZones(data.blueValues.data(), int32_t(data.blueValues.size()), data.otherBlues.data(),
                 int32_t(data.otherBlues.size()), data.blueFuzz);
    std::vector<std::string> names = {".notdef"};
    TTF_BeginGlyph();
    TTF_EndGlyph();
    MakeTTF_Glyph(font, 0, TTConv.contourEnds, TTConv.points, 500);
    for (const auto& [name, bytes] : data.charStrings) {
        if (name == ".notdef") continue;
        TTF_BeginGlyph();
        TTF_CharPath(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        TTF_EndGlyph();
        MakeTTF_Glyph(font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, int32_t(std::lround(TTConv.advance)));
        names.push_back(name);
    }
    TTF_PutULong(font->slots[TTF_SLOT_LOCA], font->slots[TTF_SLOT_GLYF]->length);

    TTFHeadRecord head{};
    head.fontRevision = 0x00010000, head.flags = 3, head.unitsPerEm = 1000, head.indexToLocFormat = 1;
    head.xMin = int16_t(TTConv.xMin), head.yMin = int16_t(TTConv.yMin);
    head.xMax = int16_t(TTConv.xMax), head.yMax = int16_t(TTConv.yMax);
    MakeTTF_Head(font, head, 0);
    TTFHheaRecord hhea{};
    hhea.ascender = 1000, hhea.lineGap = 1000, hhea.caretSlopeRise = 1, hhea.numberOfHMetrics = uint16_t(names.size());
    MakeTTF_Hhea(font, hhea);
    TTFMaxpRecord maxp{};
    maxp.numGlyphs = uint16_t(names.size()), maxp.maxPoints = uint16_t(TTConv.maxPoints);
    maxp.maxContours = uint16_t(TTConv.maxContours), maxp.maxZones = 1;
    maxp.maxSizeOfInstructions = uint16_t(TTConv.maxInstructions);
    MakeTTF_Maxp(font, maxp);
    TTFTable* post = TTF_SlotTable(font, TTF_SLOT_POST, TTF_Tag("post"));
    TTF_PutULong(post, 0x00020000);
    for (int i = 0; i < 7; ++i) TTF_PutULong(post, 0);
    TTF_PutUShort(post, uint32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) TTF_PutUShort(post, uint32_t(258 + i));
    for (const std::string& name : names) {
        TTF_PutByte(post, uint32_t(name.size()));
        for (char c : name) TTF_PutByte(post, uint8_t(c));
    }
    const char* texts[8] = {"(c) AMS", "CMR10", "Regular", "Pellix:CMR10", "CMR10", "1.0", "CMR10", "Unknown"};
    for (uint16_t id = 0; id < 8; ++id)
        MakeTTF_AddName(font, 3, 1, 0x409, id, reinterpret_cast<const uint8_t*>(texts[id]), uint32_t(std::strlen(texts[id])));
    uint16_t glyphOfCode[256] = {};
    for (size_t c = 0; c < 256 && c < names.size(); ++c) glyphOfCode[c] = uint16_t(c);
    MakeTTF_Cmap(font, glyphOfCode, false);
    TTFTable* cvt = TTF_AddTable(font, TTF_Tag("cvt "));
    for (int32_t i = 0; i < TTConv.cvtCount; ++i) TTF_PutUShort(cvt, uint32_t(TTConv.cvtValues[i]));
    std::string path = TempPath("cmr10.ttf");
    ASSERT_EQ(WriteFont(font, path), 0);
    TTF_FreeFont(font);

    std::istringstream lines(RunPython(kCompare, {pfb, path}));
    std::string name;
    double away, back;
    int t1Width, ttWidth, contours, t1Contours;
    size_t compared = 0;
    double total = 0;
    while (lines >> name >> away >> back >> t1Width >> ttWidth >> contours >> t1Contours) {
        ++compared;
        total += away;
        // Two quadratic pieces per cubic, without subdivision: the widest
        // arcs (C, G) stray most, by under 1% of the em.
        EXPECT_LE(away, 10.0) << name;
        EXPECT_LE(back, 10.0) << name;
        EXPECT_EQ(ttWidth, t1Width) << name;
        EXPECT_EQ(contours, t1Contours) << name;
    }
    EXPECT_EQ(compared, names.size() - 1);
    // Most glyphs are far closer: a shifted or mis-scaled outline would
    // move the mean.
    EXPECT_LE(total / double(compared ? compared : 1), 3.0);

    // lcdf-typetools' reader takes the file as a whole TrueType font.
    if (!CommandOutput("command -v ttftotype42").empty()) {
        std::string type42 = CommandOutput("ttftotype42 '" + path + "' 2>&1");
        EXPECT_NE(type42.find("/CharStrings " + std::to_string(names.size()) + " dict"), std::string::npos)
            << type42.substr(0, 400);
        EXPECT_NE(type42.find("/sfnts"), std::string::npos);
    }
    std::cout << "mean deviation " << total / double(compared ? compared : 1) << " font units\n";
}

}  // namespace
