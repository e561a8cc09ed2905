// cmr10's glyphs converted to quadratic TrueType glyphs, compared by
// fontTools with the cubic outlines of the Type 1 font itself.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "ps/tests/kernel_fixture.h"
#include "support/converted_font.h"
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
    std::string path = TempPath("cmr10.ttf");
    std::vector<std::string> names = ConvertType1Font(pfb, path, true);
    ASSERT_GT(names.size(), 100u);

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
