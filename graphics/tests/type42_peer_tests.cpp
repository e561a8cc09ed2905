// TrueType outlines of a real font against fontTools: every glyph's
// contours, read by fontTools from the glyf table, turned into the path
// this reader should draw, and compared point for point; advances against
// fontTools' hmtx.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphics/report.h"
#include "graphics/tests/path_fixture.h"
#include "graphics/type42.h"

namespace {

// SetUp loads this file and the script gets the same path as its argument, so both sides read one
// font.
const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// For each glyph: "index advance kind path". Composite glyphs whose
// components carry a transform are left out (fontTools composes them
// with rounding of its own); their index is listed with kind "skip".
const char* const SCRIPT = R"PY(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font['glyf']
hmtx = font['hmtx']
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def pt(x, y):
    return '%d %d' % (x, y)
def curve(out, c1, c2, e):
    out.append('c ' + pt(*c1)); out.append('c ' + pt(*c2)); out.append('e ' + pt(*e))
def run(out, p0, q, e):
    k = len(q)
    X = lambda p: p[0]; Y = lambda p: p[1]
    if k == 1:
        curve(out, (tdiv(p0[0] + 2*q[0][0], 3), tdiv(p0[1] + 2*q[0][1], 3)),
              (tdiv(e[0] + 2*q[0][0], 3), tdiv(e[1] + 2*q[0][1], 3)), e)
    elif k == 2:
        curve(out, (tdiv(4*q[0][0] - p0[0], 3), tdiv(4*q[0][1] - p0[1], 3)),
              (tdiv(4*q[1][0] - e[0], 3), tdiv(4*q[1][1] - e[1], 3)), e)
    else:
        m = [(tdiv(q[i][0] + q[i+1][0], 2), tdiv(q[i][1] + q[i+1][1], 2)) for i in range(k - 1)]
        curve(out, (tdiv(p0[0] + 2*q[0][0], 3), tdiv(p0[1] + 2*q[0][1], 3)),
              (tdiv(5*q[0][0] + q[1][0], 6), tdiv(5*q[0][1] + q[1][1], 6)), m[0])
        for i in range(1, k - 1):
            curve(out, (tdiv(q[i-1][0] + 5*q[i][0], 6), tdiv(q[i-1][1] + 5*q[i][1], 6)),
                  (tdiv(5*q[i][0] + q[i+1][0], 6), tdiv(5*q[i][1] + q[i+1][1], 6)), m[i])
        curve(out, (tdiv(q[k-2][0] + 5*q[k-1][0], 6), tdiv(q[k-2][1] + 5*q[k-1][1], 6)),
              (tdiv(e[0] + 2*q[k-1][0], 3), tdiv(e[1] + 2*q[k-1][1], 3)), e)
for index, name in enumerate(font.getGlyphOrder()):
    g = glyf[name]
    kind = 'simple'
    if g.isComposite():
        kind = 'composite'
        if any(hasattr(c, 'transform') or hasattr(c, 'firstPt') for c in g.components):
            print(index, hmtx[name][0], 'skip'); continue
    coords, ends, flags = g.getCoordinates(glyf)
    out = []
    first = 0
    for last in ends:
        p = [(int(coords[i][0]), int(coords[i][1]), flags[i] & 1) for i in range(first, last + 1)]
        out.append('m ' + pt(p[0][0], p[0][1]))
        i = 1
        while i < len(p):
            if p[i][2]:
                out.append('l ' + pt(p[i][0], p[i][1])); i += 1; continue
            j = i
            while j < len(p) and not p[j][2]: j += 1
            e = p[j] if j < len(p) else p[0]
            run(out, p[i-1], p[i:j], e[:2])
            i = j + 1
        out.append('z')
        first = last + 1
    print(index, hmtx[name][0], kind, ' '.join(out))
)PY";

// Collects what the command writes to standard output. The exit status is not looked at: a command
// that cannot start or fails early gives empty or short text, so callers have to judge the text
// itself.
std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

int ignore_report(const char*, const char*) { return 0; }

// Holds the font file's bytes and silences reports while the glyphs are drawn. The test is
// skipped, not failed, on a machine that lacks the font or the Python module.
class Type42PeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(FONT, std::ios::binary);
        font_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The shell runs echo only when the import exits with zero, so ok in the output stands for
        // success; stderr is folded in to keep a traceback off the test log.
        if (font_bytes.empty() || CommandOutput("/usr/bin/python3 -c 'import fontTools' 2>&1 && echo ok").find("ok") ==
                                      std::string::npos)
            GTEST_SKIP() << "no DejaVuSans.ttf or fontTools";
        old_sink = Graphics_SetReportSink(ignore_report);
    }
    void TearDown() override { Graphics_SetReportSink(old_sink); }
    std::vector<uint8_t> font_bytes;
    GraphicsReportSink old_sink = nullptr;
};

// sfnts splits a font into strings; here into 4096 bytes and 3000 bytes
// plus a padding byte alternately, so reads cross string ends.
TEST_F(Type42PeerTest, EveryGlyphMatchesFontTools) {
    // The process id keeps test processes running side by side from overwriting or deleting each
    // other's script.
    std::string script_path = std::string(::testing::TempDir()) + "t42_glyf_" + std::to_string(getpid()) + ".py";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Python opens the file.
    std::ofstream(script_path) << SCRIPT;
    // The output is read to its end before the stream is built, so the script can be deleted on
    // the next line.
    std::istringstream expected(CommandOutput("/usr/bin/python3 '" + script_path + "' '" + FONT + "'"));
    std::remove(script_path.c_str());

    std::vector<std::vector<uint8_t>> strings;
    for (size_t pos = 0, k = 0; pos < font_bytes.size(); ++k) {
        size_t take = std::min(font_bytes.size() - pos, k % 2 ? size_t{3000} : size_t{4096});
        strings.emplace_back(font_bytes.begin() + static_cast<long>(pos), font_bytes.begin() + static_cast<long>(pos + take));
        // 3000 bytes plus one make an odd length of 3001, and the source drops the last byte of an
        // odd-length string. pos moves on by take alone, so offsets inside the source stay those
        // of the font file.
        if (k % 2) strings.back().push_back(0);
        pos += take;
    }
    T42Source source;
    for (auto& s : strings) T42Source_AddString(&source, s.data(), s.size());
    T42Font font{};
    font.source = &source;
    T42_ReadTables(&font);
    // Fatal, because without tables the comparisons below would all fail for the same reason.
    ASSERT_GT(font.num_glyphs, 1000);

    std::string line;
    int simple = 0, composite = 0, skipped = 0;
    while (std::getline(expected, line)) {
        std::istringstream fields(line);
        int index = 0, advance = 0;
        std::string kind;
        fields >> index >> advance >> kind;
        std::string path;
        std::getline(fields, path);
        // getline starts at the blank after kind. A glyph without contours leaves just that blank,
        // which becomes the empty path expected for it.
        if (!path.empty() && path[0] == ' ') path.erase(0, 1);
        PathFixture f{16384};
        // Drawing and advance are checked before the kind is looked at, so glyphs marked skip are
        // still drawn and only their outlines go uncompared.
        EXPECT_EQ(T42_DrawGlyph(&font, f.builder(), index, 0, 0, nullptr), advance) << index;
        if (kind == "skip") { ++skipped; continue; }
        (kind == "simple" ? simple : composite)++;
        EXPECT_EQ(f.text(), path) << "glyph " << index;
    }
    // If the script printed nothing the loop would not run at all; these lower bounds turn that
    // into a failure.
    EXPECT_GT(simple, 1000);
    EXPECT_GT(composite, 100);
    std::printf("compared %d simple and %d composite glyphs; %d transformed composites left out\n", simple, composite,
                skipped);
}

}  // namespace
