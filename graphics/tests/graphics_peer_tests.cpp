// The same PostScript programs run by our interpreter and by ghostscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/gs_oracle.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

// A number, or a word (a name without its slash).
struct Token {
    // Tells which of the other two fields counts: value when true, word when false.
    bool number;
    double value;
    std::string word;
};

// The appended line packs whatever the program left on the stack into one array and prints it, so
// a stack of 3 4 comes out as [3 4] and yields the tokens 3 and 4. The newline before it keeps it
// apart from the program's last word.
std::vector<Token> gs_tokens(const std::string& program) {
    int status = 0;
    std::string output = GS_Run(program + "\ncount array astore ==\n", &status);
    EXPECT_EQ(status, 0) << output;
    // Brackets, braces and slashes become blanks, otherwise "[3" would fail the whole-word number
    // test below and "/m" would not equal our plain "m".
    for (char& c : output)
        if (c == '[' || c == ']' || c == '{' || c == '}' || c == '/') c = ' ';
    std::vector<Token> tokens;
    std::istringstream in(output);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        // A word is a number only if strtod consumes all of it; anything with leftover characters
        // stays a word.
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0')
            tokens.push_back({true, v, ""});
        else
            tokens.push_back({false, 0, word});
    }
    return tokens;
}

// Reads the operand stack directly instead of printing it, and clears it before and after so that
// programs don't mix. Only integers, reals and names become tokens; other objects are dropped. A
// failing program is reported without ending the test, and the tokens then come from what it left
// behind.
std::vector<Token> our_tokens(const std::string& program) {
    PS_ocount = 0;
    EXPECT_EQ(RunPS(program.c_str()), 0) << program << ": " << LastErrorName();
    std::vector<Token> tokens;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        if (PS_typeof(o) == PS_INTEGER) tokens.push_back({true, static_cast<double>(o.value.integer), ""});
        if (PS_typeof(o) == PS_REAL) tokens.push_back({true, o.value.real, ""});
        if (PS_typeof(o) == PS_NAME) tokens.push_back({false, 0, PS_namestring(static_cast<int32_t>(o.value.word))});
    }
    PS_ocount = 0;
    return tokens;
}

std::vector<double> numbers(const std::vector<Token>& tokens) {
    std::vector<double> out;
    for (const Token& t : tokens)
        if (t.number) out.push_back(t.value);
    return out;
}

// A pathforall dump: elements "m", "l", "c", "z" with their numbers.
struct Element {
    // The name pushed by the matching pathforall procedure, without its slash.
    std::string kind;
    // Two numbers for "m" and "l", six for "c", none for "z".
    std::vector<double> values;
};
// pathforall pushes an element's coordinates before it calls the procedure, and each procedure
// here adds just a name. The path 0 0 moveto 10 0 lineto therefore leaves 0 0 /m 10 0 /l on the
// stack.
constexpr const char* DUMP = " {/m} {/l} {/c} {/z} pathforall";

// Relies on the numbers coming before their name: they gather in pending until a word closes the
// element. Numbers after the last word belong to no element and are dropped.
std::vector<Element> elements(const std::vector<Token>& tokens) {
    std::vector<Element> out;
    std::vector<double> pending;
    for (const Token& t : tokens) {
        if (t.number) {
            pending.push_back(t.value);
            continue;
        }
        out.push_back({t.word, pending});
        pending.clear();
    }
    return out;
}

class GhostscriptPeer : public GraphicsKernel {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so the base SetUp and the test body don't run.
        if (!GS_Available()) GTEST_SKIP() << "gs is not installed";
        GraphicsKernel::SetUp();
    }
};

TEST_F(GhostscriptPeer, TransformAndItransformOnRandomMatrices) {
    // Inputs are multiples of 1/64 and 1/16, exact in single precision, so
    // that both scanners read the same numbers and a difference can only
    // come from the arithmetic.
    std::mt19937 random(20261214);
    // The coefficients thus range from -10 to 10 and the offsets from -100 to 100.
    std::uniform_int_distribution<int> sixty_fourths(-640, 640), sixteenths(-1600, 1600);
    const auto coefficient = [&](std::mt19937& r) { return sixty_fourths(r) / 64.0; };
    const auto offset = [&](std::mt19937& r) { return sixteenths(r) / 16.0; };
    std::ostringstream program;
    // Nine digits print these inputs exactly. The stream's default of six would turn 9.984375 into
    // 9.98438 and spoil the exactness.
    program.precision(9);
    int cases = 0;
    // Counts accepted matrices only, so a rejected one is replaced by a new draw and the total
    // stays 200.
    while (cases < 200) {
        const double m[6] = {coefficient(random), coefficient(random), coefficient(random),
                             coefficient(random), offset(random), offset(random)};
        if (std::fabs(m[0] * m[3] - m[1] * m[2]) < 1) continue;  // keep the inverse well conditioned
        const double x = offset(random), y = offset(random);
        std::ostringstream matrix;
        matrix.precision(9);
        matrix << "[" << m[0] << " " << m[1] << " " << m[2] << " " << m[3] << " " << m[4] << " " << m[5] << "]";
        // Each of the three operators consumes its operands and leaves two numbers, so a case adds
        // six to the stack and 200 cases add the 1200 checked below.
        program << x << " " << y << " " << matrix.str() << " transform " << x << " " << y << " " << matrix.str()
                << " itransform " << x << " " << y << " " << matrix.str() << " dtransform\n";
        ++cases;
    }
    const std::vector<double> ours = numbers(our_tokens(program.str()));
    const std::vector<double> theirs = numbers(gs_tokens(program.str()));
    ASSERT_EQ(ours.size(), 1200u);
    ASSERT_EQ(theirs.size(), ours.size());
    // The tolerance is absolute up to a magnitude of 1 and relative beyond it: a result of 500 may
    // differ by 0.005.
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], 1e-5 * std::max(1.0, std::fabs(theirs[i]))) << "result " << i;
}

TEST_F(GhostscriptPeer, MatrixCases) {
    // aload pushes the six elements and then the array itself, which pop removes, so each row
    // gives six numbers. The first matrix, which maps x to 2x + 10 and y to 20 - y, inverts to 0.5
    // 0 0 -1 -5 20.
    const std::string program =
        "[2 0 0 -1 10 20] matrix invertmatrix aload pop "
        "[0 1 -1 0 0 0] matrix invertmatrix aload pop "
        "[1 2 3 4 5 6] matrix invertmatrix aload pop "
        "matrix 90 exch rotate aload pop "
        "[1 0 0 1 0 0] [2 0 0 3 5 7] matrix concatmatrix aload pop";
    const std::vector<double> ours = numbers(our_tokens(program));
    const std::vector<double> theirs = numbers(gs_tokens(program));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-6) << "value " << i;
}

// Distance from p to the polyline through points (x0 y0 x1 y1 ...).
double distance_to_polyline(double px, double py, const std::vector<double>& line) {
    // An empty polyline keeps this huge value, so a comparison against it fails rather than
    // passing unnoticed.
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        const double ax = line[i], ay = line[i + 1];
        // The last point has no successor and forms a zero-length segment with itself. That also
        // makes a polyline of a single point work, with t set to 0 below instead of dividing by
        // zero.
        const double bx = i + 3 < line.size() ? line[i + 2] : ax, by = i + 3 < line.size() ? line[i + 3] : ay;
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0;
        // Keeps the nearest point on the segment and off its extension. For the segment 0 0 to 10
        // 0 and the point 12 3, t is 1.2 and becomes 1, giving the distance to 10 0, about 3.6,
        // instead of 3.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
    }
    return best;
}

// The flattened subpaths as point lists.
std::vector<std::vector<double>> polylines(const std::vector<Element>& path) {
    std::vector<std::vector<double>> out;
    for (const Element& e : path) {
        // Each moveto opens a new list. A "z" has no values and adds nothing, so the closing edge
        // is not part of the polyline.
        if (e.kind == "m") out.emplace_back();
        // Also guards out.back() against a path whose first element is not a moveto.
        if (out.empty() || e.values.size() != 2) continue;
        out.back().insert(out.back().end(), e.values.begin(), e.values.end());
    }
    return out;
}

class FlattenedArcs : public GhostscriptPeer, public ::testing::WithParamInterface<const char*> {};

TEST_P(FlattenedArcs, LieWithinAHundredthOfGhostscripts) {
    // Flatness is measured in device space, so the large scale makes 0.2 a tiny fraction of a user
    // unit, far below the 0.01 allowed. pathforall gives the points back in user space.
    const std::string program = std::string("1000 1000 scale 0.2 setflat newpath ") + GetParam() + " flattenpath" + DUMP;
    const auto ours = polylines(elements(our_tokens(program)));
    const auto theirs = polylines(elements(gs_tokens(program)));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t s = 0; s < ours.size(); ++s) {
        // The two flatteners may cut a curve at different places, so points are measured against
        // the other polyline, not paired. Both directions are needed: if our curve stopped
        // halfway, all our points would still lie on the other one, and only the second loop would
        // notice.
        for (size_t i = 0; i + 1 < ours[s].size(); i += 2)
            EXPECT_LE(distance_to_polyline(ours[s][i], ours[s][i + 1], theirs[s]), 0.01) << "our point " << i / 2;
        for (size_t i = 0; i + 1 < theirs[s].size(); i += 2)
            EXPECT_LE(distance_to_polyline(theirs[s][i], theirs[s][i + 1], ours[s]), 0.01) << "gs point " << i / 2;
    }
}

// Covers both arc directions, an end angle below the start (200 to -20 sweeps on to 340), the line
// that joins a current point to an arc, a closed circle, a rounded corner and a plain curve.
INSTANTIATE_TEST_SUITE_P(Table, FlattenedArcs,
                         ::testing::Values("0 0 10 0 90 arc", "2 3 5 30 300 arc", "2 3 5 0 90 arcn",
                                           "0 0 moveto 5 5 4 200 -20 arc", "-3 -3 2 0 360 arc closepath",
                                           "0 0 moveto 10 0 10 10 3 arct 10 10 lineto",
                                           "0 0 moveto 3 8 7 -8 10 0 curveto"));

class ReversedPaths : public GhostscriptPeer, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReversedPaths, MatchGhostscripts) {
    const std::string program = std::string("newpath ") + GetParam() + " reversepath" + DUMP;
    // Unlike the flattened arcs, elements are compared one to one. The first table entry has to
    // come back as m 3 1, l 2 0, l 1 1, l 0 0.
    const auto ours = elements(our_tokens(program));
    const auto theirs = elements(gs_tokens(program));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].kind, theirs[i].kind) << "element " << i;
        // Fatal because the loop below indexes both value lists with the same k.
        ASSERT_EQ(ours[i].values.size(), theirs[i].values.size()) << "element " << i;
        for (size_t k = 0; k < ours[i].values.size(); ++k)
            EXPECT_NEAR(ours[i].values[k], theirs[i].values[k], 0.01) << "element " << i << " value " << k;
    }
}

// Besides open and closed subpaths, the table has a lineto straight after closepath, which
// continues from the start point of the closed subpath.
INSTANTIATE_TEST_SUITE_P(
    Table, ReversedPaths,
    ::testing::Values("0 0 moveto 1 1 lineto 2 0 lineto 3 1 lineto",
                      "0 0 moveto 10 0 lineto 10 10 lineto closepath 20 20 moveto 30 20 lineto 31 21 32 22 33 23 "
                      "curveto",
                      "0 0 moveto 10 0 lineto closepath 5 5 lineto", "5 5 10 0 270 arc",
                      "0 0 moveto 10 10 5 90 0 arcn closepath 50 50 moveto 60 60 lineto"));

class PathQueries : public GhostscriptPeer, public ::testing::WithParamInterface<const char*> {};

TEST_P(PathQueries, MatchGhostscript) {
    // No dump is appended; each program ends with numbers of its own on the stack. The first arcto
    // leaves its tangent points 7 0 10 3, and the third entry pops those four to look at the
    // current point instead.
    const std::string program = std::string("newpath ") + GetParam();
    const std::vector<double> ours = numbers(our_tokens(program));
    const std::vector<double> theirs = numbers(gs_tokens(program));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-3) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathQueries,
    ::testing::Values("0 0 moveto 10 0 10 10 3 arcto", "5 5 moveto 20 8 -4 30 6.5 arcto",
                      "0 0 moveto 10 0 10 10 3 arcto pop pop pop pop currentpoint",
                      "0 0 moveto 10 20 lineto 30 5 40 40 50 0 curveto pathbbox",
                      "2 3 translate 0.5 2 scale 0 0 moveto 10 20 lineto 30 5 40 40 50 0 curveto pathbbox",
                      "0 0 moveto 4 4 2 0 180 arc currentpoint", "1 1 moveto 3 4 rlineto 2 -1 rmoveto currentpoint",
                      "1 1 moveto 3 4 rlineto 2 -1 rmoveto 1 0 1 1 0 1 rcurveto currentpoint"));

// The name becomes part of the gtest test name, so within a table it must be unique and made of
// letters, digits and underscores.
struct ColorCase {
    const char* name;
    const char* program;
};

class Colors : public GhostscriptPeer, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(Colors, CurrentrgbcolorMatchesGhostscript) {
    const std::string program = std::string(GetParam().program) + " currentrgbcolor";
    const std::vector<double> ours = numbers(our_tokens(program));
    const std::vector<double> theirs = numbers(gs_tokens(program));
    ASSERT_EQ(ours.size(), 3u);
    ASSERT_EQ(theirs.size(), 3u);
    // The tolerance is one step of an 8-bit colour channel.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ours[i], theirs[i], 1.0 / 255) << "channel " << i;
}

// Procedure cases can be traced by hand: in separation_rgb the tint 0.4 becomes 0.2 0.6 0.2, and
// in indexed_procedure index 1 becomes 0.333 0.667 0.5. The entries without a setcolor check the
// colour that setcolorspace itself selects; where 0.5 setgray comes first, a leftover grey would
// show up as a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Table, Colors,
    ::testing::Values(
        ColorCase{"gray", "0.3 setgray"}, ColorCase{"gray_space", "/DeviceGray setcolorspace 0.7 setcolor"},
        ColorCase{"rgb", "0.2 0.4 0.6 setrgbcolor"}, ColorCase{"rgb_clamped", "1.5 -0.5 0.5 setrgbcolor"},
        ColorCase{"hsb", "0.1 0.5 0.8 sethsbcolor"}, ColorCase{"hsb_blue", "0.62 0.9 0.7 sethsbcolor"},
        ColorCase{"hsb_magenta", "0.9 0.3 1 sethsbcolor"}, ColorCase{"cmyk", "0.1 0.2 0.3 0.1 setcmykcolor"},
        ColorCase{"indexed_string", "[/Indexed /DeviceRGB 2 <ff0000 00ff80 2040c0>] setcolorspace 2 setcolor"},
        ColorCase{"indexed_procedure",
                  "[/Indexed /DeviceRGB 3 {3 div dup 1 exch sub 0.5}] setcolorspace 1 setcolor"},
        ColorCase{"indexed_gray_base", "[/Indexed /DeviceGray 4 <00 40 80 c0 ff>] setcolorspace 3 setcolor"},
        ColorCase{"separation_rgb",
                  "[/Separation /Spot /DeviceRGB {dup 0.5 mul exch 1 exch sub 0.2}] setcolorspace 0.4 setcolor"},
        ColorCase{"separation_initial", "[/Separation /Spot /DeviceRGB {dup 0.5 mul exch 0.3}] setcolorspace"},
        ColorCase{"devicen_rgb", "[/DeviceN [/A /B] /DeviceRGB {0.5}] setcolorspace 0.3 0.7 setcolor"},
        ColorCase{"devicen_three", "[/DeviceN [/A /B /C] /DeviceRGB {}] setcolorspace 0.9 0.1 0.4 setcolor"},
        ColorCase{"initial_indexed", "0.5 setgray [/Indexed /DeviceRGB 1 <ff0000 00ff00>] setcolorspace"},
        ColorCase{"initial_devicen", "0.5 setgray [/DeviceN [/A] /DeviceRGB {dup dup}] setcolorspace"},
        ColorCase{"initial_cmyk", "0.5 setgray /DeviceCMYK setcolorspace"}),
    [](const auto& info) { return std::string(info.param.name); });

class ColorQueries : public GhostscriptPeer, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ColorQueries, MatchGhostscript) {
    // The programs end with their own query, so nothing is appended, and the number of results
    // varies: three for currenthsbcolor, one for currentgray.
    const std::vector<double> ours = numbers(our_tokens(GetParam().program));
    const std::vector<double> theirs = numbers(gs_tokens(GetParam().program));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1.0 / 255) << "value " << i;
}

// In gray_of_rgb the weights 0.3, 0.59 and 0.11 give 0.535. The components entry expects the two
// tints 0.3 and 0.7 back, not the RGB colour made from them.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorQueries,
    ::testing::Values(ColorCase{"hsb_of_rgb", "0.2 0.4 0.6 setrgbcolor currenthsbcolor"},
                      ColorCase{"hsb_of_pink", "0.9 0.1 0.3 setrgbcolor currenthsbcolor"},
                      ColorCase{"hsb_of_grey", "0.4 setgray currenthsbcolor"},
                      ColorCase{"gray_of_rgb", "0.1 0.8 0.3 setrgbcolor currentgray"},
                      ColorCase{"components", "[/DeviceN [/A /B] /DeviceRGB {0.5}] setcolorspace 0.3 0.7 setcolor "
                                              "currentcolor"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
