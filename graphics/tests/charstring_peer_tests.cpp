// Real Type 1 fonts of TeX Live against two outside readings of them:
// t1disasm's decrypted listing of every charstring and subroutine, and the
// font's AFM (advance widths and glyph bounding boxes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/report.h"
#include "graphics/tests/charstring_test_asm.h"
#include "graphics/tests/charstring_test_host.h"
#include "graphics/tests/type1_test_font.h"

namespace {

using charstring_test::Assemble;
using charstring_test::Host;
using type1_test::Capture;
using type1_test::FindFont;
using type1_test::FontTables;
using type1_test::PrivatePart;
using type1_test::ReadBinaryTables;

// t1disasm's listing: "dup <i> {" or "/<name> {" opens a charstring, a
// line starting with "}" closes it. Assembled without encryption.
FontTables ReadListing(const std::string& listing) {
    // Builds the same tables as the binary reader, but from text: collects the lines between an
    // opening and a closing line into body, then assembles them under the owner's name or index.
    FontTables t;
    // The listing is already decrypted and has no leading random bytes, so a run must start at the
    // first byte.
    t.lenIV = -1;
    std::istringstream in(listing);
    std::string line, body, owner;
    bool inside = false, charstrings_begun = false;
    while (std::getline(in, line)) {
        // Everything up to and including the line with "/Subrs" is skipped, so earlier procedures
        // that also end in " {" are not taken for charstrings.
        if (!charstrings_begun) {
            charstrings_begun = line.find("/Subrs") != std::string::npos;
            continue;
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        std::string trimmed = line.substr(first);
        // For "dup 5 {" the owner becomes "dup 5" and for "/A {" it becomes "/A"; the first
        // character later tells a subroutine from a glyph.
        if (!inside && trimmed.size() > 2 && trimmed.compare(trimmed.size() - 2, 2, " {") == 0 &&
            (trimmed.rfind("dup ", 0) == 0 || trimmed[0] == '/')) {
            owner = trimmed.substr(0, trimmed.size() - 2);
            body.clear();
            inside = true;
        } else if (inside && trimmed[0] == '}') {
            inside = false;
            auto bytes = Assemble(body);
            if (owner[0] == '/') {
                t.glyphs[owner.substr(1)] = bytes;
            } else {
                // Skips the four characters of "dup ", so "dup 5" gives index 5. The table grows
                // to index + 1, and indices the listing leaves out stay as empty charstrings,
                // which keeps the numbering intact.
                size_t index = static_cast<size_t>(std::atol(owner.c_str() + 4));
                if (t.subrs.size() <= index) t.subrs.resize(index + 1);
                t.subrs[index] = bytes;
            }
        } else if (inside) {
            body += " " + trimmed;
        }
    }
    return t;
}

// The StandardEncoding codes seac refers to: letters and accents.
std::string StandardName(int code) {
    // Indexed by code - 193, so 194 gives "acute" and 207 gives "caron". The blanks at 201 and 204
    // hold the place of codes without an accent; removing them would shift the names after them.
    static const char* accents[] = {"grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent",
                                    "dieresis", "", "ring", "cedilla", "", "hungarumlaut", "ogonek", "caron"};
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return std::string(1, static_cast<char>(code));
    if (code >= 193 && code <= 207) return accents[code - 193];
    if (code == 245) return "dotlessi";
    return "";
}

// Fills a Host from a font's tables. Fonts store glyphs by name but seac asks by code, so load
// translates the codes StandardName knows and leaves out those the font has no glyph for.
struct LoadedHost : Host {
    const FontTables* tables = nullptr;
    void load(const FontTables& t) {
        tables = &t;
        lenIV = t.lenIV;
        subrs = t.subrs;
        for (int code = 0; code < 256; ++code) {
            auto found = t.glyphs.find(StandardName(code));
            if (found != t.glyphs.end()) standard[code] = found->second;
        }
    }
};

// Metrics of one glyph in character space units; box is left, bottom, right, top, the order
// OutlineBox also uses.
struct AfmGlyph {
    double width;
    double box[4];
};

// Reads the character lines, such as "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;", into a map by glyph
// name. Semicolons and unknown keys match no branch and are passed over as words.
std::map<std::string, AfmGlyph> ReadAfm(const std::string& path) {
    std::map<std::string, AfmGlyph> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The space matters: it keeps out other keywords that begin with C. Unencoded glyphs,
        // written "C -1", are still read.
        if (line.rfind("C ", 0) != 0) continue;
        AfmGlyph g{};
        std::string name;
        std::istringstream fields(line);
        std::string word;
        while (fields >> word) {
            if (word == "WX") fields >> g.width;
            else if (word == "N") fields >> name;
            else if (word == "B") fields >> g.box[0] >> g.box[1] >> g.box[2] >> g.box[3];
        }
        out[name] = g;
    }
    return out;
}

// The exact bounding box of a path: curves sampled finely.
bool OutlineBox(const PathDescriptor& path, double box[4]) {
    // Starts inside out, so the first point added sets all four edges.
    box[0] = box[1] = 1e9;
    box[2] = box[3] = -1e9;
    bool any = false;
    auto add = [&](double x, double y) {
        box[0] = std::min(box[0], x); box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x); box[3] = std::max(box[3], y);
        any = true;
    };
    double cx = 0, cy = 0;
    const PathElement* e = path.elements;
    for (int i = 0; i < path.count; ++i) {
        // A moveto only remembers the point. It counts towards the box once a line or curve leaves
        // it, so a trailing or lone moveto adds nothing.
        if (e[i].kind == PATH_MOVETO) {
            cx = e[i].x; cy = e[i].y;
        } else if (e[i].kind == PATH_LINETO) {
            add(cx, cy); add(e[i].x, e[i].y);
            // A curve takes three elements: two control points and the end point. The bound check
            // keeps e[i + 2] inside the path.
            cx = e[i].x; cy = e[i].y;
        } else if (e[i].kind == PATH_CURVE_CONTROL && i + 2 < path.count) {
            for (int k = 0; k <= 512; ++k) {
                double t = k / 512.0, u = 1 - t;
                // The cubic Bezier formula. Control points may lie outside the curve, so taking
                // their extremes would make the box too large; at k = 256, t is 0.5 and the
                // weights are 1/8, 3/8, 3/8 and 1/8.
                add(u * u * u * cx + 3 * u * u * t * e[i].x + 3 * u * t * t * e[i + 1].x + t * t * t * e[i + 2].x,
                    u * u * u * cy + 3 * u * u * t * e[i].y + 3 * u * t * t * e[i + 1].y + t * t * t * e[i + 2].y);
            }
            cx = e[i + 2].x; cy = e[i + 2].y;
            // With the loop's own step this passes all three elements of the curve.
            i += 2;
        }
    }
    return any;
}

// A report sink that drops the messages, to keep them out of the test output.
int quiet(const char*, const char*) { return 0; }

struct CharStringFontCase {
    const char* pfb;
    const char* afm;
};

// Runs each test once per font pair. A missing font or t1disasm skips the test; a missing AFM does
// not, since only the width and box test needs it.
class Type1PeerTest : public ::testing::TestWithParam<CharStringFontCase> {
protected:
    void SetUp() override {
        pfb = FindFont(GetParam().pfb);
        afm = FindFont(GetParam().afm);
        if (pfb.empty() || Capture("command -v t1disasm").empty()) GTEST_SKIP() << "no t1disasm or font";
        old_sink = Graphics_SetReportSink(quiet);
    }
    void TearDown() override { Graphics_SetReportSink(old_sink); }
    std::string pfb, afm;
    GraphicsReportSink old_sink = nullptr;
};

// Every glyph read from the encrypted font equals the glyph t1disasm
// decrypted, point for point, in character space.
TEST_P(Type1PeerTest, EveryGlyphMatchesTheDisassembledListing) {
    FontTables encrypted = ReadBinaryTables(PrivatePart(pfb));
    FontTables listed = ReadListing(Capture("t1disasm '" + pfb + "'"));
    ASSERT_GT(encrypted.glyphs.size(), 50u);
    // Equal counts come first because the lookup by name below inserts an empty charstring for a
    // name the listing lacks.
    ASSERT_EQ(encrypted.glyphs.size(), listed.glyphs.size());
    ASSERT_EQ(encrypted.subrs.size(), listed.subrs.size());
    LoadedHost from_font, from_listing;
    from_font.load(encrypted);
    from_listing.load(listed);
    for (auto& [name, bytes] : encrypted.glyphs) {
        // Both runs start from fresh paths set up alike, so the results can be compared exactly,
        // without a tolerance.
        PathFixture a{8192}, b{8192};
        float wa = from_font.run(a, bytes);
        float wb = from_listing.run(b, listed.glyphs[name]);
        EXPECT_EQ(wa, wb) << name;
        EXPECT_EQ(a.text(), b.text()) << name;
        // Numbers left by an OtherSubrs call must have been taken by pops; a leftover would reach
        // the next glyph, as the host is shared.
        EXPECT_TRUE(from_font.ps_stack.empty()) << name;
    }
}

// Widths and outline boxes agree with the AFM. Two units of slack: the
// Charter AFM rounds a few boxes by two units where gs agrees with us
// (ordfeminine's left edge: gs 31.98, AFM 30).
TEST_P(Type1PeerTest, WidthsAndBoxesAgreeWithTheAfm) {
    if (afm.empty()) GTEST_SKIP() << "no AFM";
    FontTables tables = ReadBinaryTables(PrivatePart(pfb));
    auto metrics = ReadAfm(afm);
    LoadedHost host;
    host.load(tables);
    int compared = 0;
    for (auto& [name, m] : metrics) {
        auto found = tables.glyphs.find(name);
        if (found == tables.glyphs.end()) continue;
        PathFixture f{8192};
        // Half a unit of slack lets a width rounded to a whole number in the AFM still match.
        EXPECT_NEAR(host.run(f, found->second), m.width, 0.5) << name;
        double box[4];
        // Glyphs without lines or curves, such as a space, have their width checked but no box,
        // and are not counted.
        if (!OutlineBox(f.path, box)) continue;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], m.box[k], 2.0) << name << " box " << k;
        ++compared;
    }
    // Fails when the names hardly match, where the loop would otherwise pass having compared
    // almost nothing.
    EXPECT_GT(compared, 50);
}

INSTANTIATE_TEST_SUITE_P(TeXLive, Type1PeerTest,
                         ::testing::Values(CharStringFontCase{"cmr10.pfb", "cmr10.afm"}, CharStringFontCase{"cmmi10.pfb", "cmmi10.afm"},
                                           CharStringFontCase{"utmr8a.pfb", "utmr8a.afm"},
                                           CharStringFontCase{"bchr8a.pfb", "bchr8a.afm"}),
                         [](const auto& info) {
                             // "cmr10.pfb" gives the test name "cmr10"; GoogleTest does not accept
                             // a dot in a parameter name.
                             std::string n = info.param.pfb;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
