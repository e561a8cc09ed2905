// The writer's own structures against the peers: qpdf reads the outline
// tree back, and every SVG feature file (links, navigation bar, frames,
// specials, svgmark) is well-formed XML that rsvg-convert draws.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_outline.h"
#include "writers/svg_features.h"
#include "writers/tests/writer_fixture.h"
#include "build_paths.h"

namespace writer_tests {
namespace {

using pellix::platform::run_command;

pellix::platform::RunResult run(const std::vector<std::string>& argv) {
    pellix::platform::ProcessOptions capture;
    capture.capture_output = true;
    return run_command(argv, std::chrono::minutes(1), capture);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool have(const char* program) { return run({"sh", "-c", std::string("command -v ") + program}).exit_code == 0; }

class WritersPeer : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        PDFWrite_ResetOutlines();
    }
    void TearDown() override {
        PDFWrite_ResetOutlines();
        WriterTest::TearDown();
    }
};

void add(int level, const char* title, const char* destination) {
    PDFWrite_AddOutline(level, reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)),
                        destination, OUTLINE_AT_LEVEL);
}

TEST_F(WritersPeer, QpdfReadsTheOutlineTree) {
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
    PDFWrite_Hooks.find_label_page = [](const char* name) { return std::strcmp(name, "page.2") == 0 ? 1 : -1; };
    add(1, "Preface", "intro");   // below a generated root
    add(0, "Chapter", "chapter");
    add(1, "Section", "page.2");  // an explicit page
    add(2, "Deep", "chapter");
    add(1, "Lost", "nowhere");    // left out
    const std::string path = HomePath("outline.pdf");
    PDFWrite_SetRange(0, 1);
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        if (page == 0) {
            PDFWrite_Destination("intro", 0, 500);
            PDFWrite_Destination("chapter", 0, 2000);
        }
        ASSERT_EQ(RunPS("0 0 100 100 rectfill"), 0);
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    const auto check = run({"qpdf", "--check", path});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    const auto json = run({"qpdf", "--json", "--json-key=outlines", path});
    ASSERT_EQ(json.exit_code, 0) << json.output;
    std::vector<std::string> titles;
    for (size_t at = json.output.find("\"title\": \""); at != std::string::npos;
         at = json.output.find("\"title\": \"", at + 1)) {
        const size_t start = at + 10;
        titles.push_back(json.output.substr(start, json.output.find('"', start) - start));
    }
    // qpdf lists each item's kids before its title.
    EXPECT_EQ(titles, (std::vector<std::string>{"Preface", "(unnamed)", "Deep", "Section", "Chapter"})) << json.output;
    EXPECT_EQ(json.output.find("Lost"), std::string::npos);
}

TEST_F(WritersPeer, SvgFeatureFilesAreWellFormedAndDraw) {
    if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is needed";
    SVGWrite_NavBarProps.flags = 7;
    const std::string path = HomePath("features.svg");
    PDFWrite_SetRange(0, 1);
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
    for (int page = 0; page < 2; ++page) {
        PDFWrite_SetNextPage(page + 1);
        ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        SVGWrite_BeginLink("other.dvv#part");
        ASSERT_EQ(RunPS("newpath 100 100 moveto 200 100 lineto 150 200 lineto closepath clip "
                        "0 0 1 setrgbcolor 50 50 300 300 rectfill initclip"),
                  0);
        SVGWrite_EndLink();
        SVGWrite_Special("<g opacity=\"0.5\"><circle cx=\"$x\" cy=\"$y\" r=\"20\"/>");
        ASSERT_EQ(RunPS("mark /Start svgframe 0 0 20 20 rectfill mark /Next svgframe 30 0 20 20 rectfill "
                        "mark /Next svgframe mark /End svgframe "
                        "mark /x 300 /y 300 /width 50 /height 20 /fill (green) /rect svgmark"),
                  0);
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    for (const char* name : {"features.svg", "features_p1.svg"}) {
        const std::string file = HomePath(name);
        const auto parsed =
            run({"/usr/bin/python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])", file});
        EXPECT_EQ(parsed.exit_code, 0) << name << ": " << parsed.output;
        const auto drawn = run({"rsvg-convert", "-o", HomePath("features.png"), file});
        EXPECT_EQ(drawn.exit_code, 0) << name << ": " << drawn.output;
    }
}

// A real Type 1 font drawn as text: embedded as a subset, its text read
// back, the file sound and the glyphs the same as the outlines drawn.
class TextPeer : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (run({"kpsewhich", "cmr10.pfb"}).exit_code != 0) GTEST_SKIP() << "cmr10.pfb is needed";
        ASSERT_EQ(RunPS((std::string("(") + PELLIX_TEXMF_DIR + "/fonts/fonts.ps) run PDFWrite.TextFonts").c_str()), 0);
    }
    // What a test leaves in userdict outlives it in a program run whole:
    // the font program defines internaldict there, whereas the next test's
    // prolog asks for the interpreter's own; a test may stop before it
    // switches the writer's text fonts back to always on; and the fonts
    // in FontDirectory, made as text fonts or outlines by this test's
    // switch, would be found instead of loaded by the next test with its
    // own. The prolog run again makes its other directories afresh.
    void TearDown() override {
        RunPS("userdict /internaldict known { userdict /internaldict undef } if "
              "userdict /PDFWrite.TextFontsOn undef "
              "[ FontDirectory { pop } forall ] { FontDirectory exch undef } forall");
        WriterTest::TearDown();
    }
};

TEST_F(TextPeer, Type1FontIsEmbeddedAsSubsetAndItsTextComesBack) {
    for (const char* program : {"pdffonts", "pdftotext", "qpdf"})
        if (!have(program)) GTEST_SKIP() << program << " is needed";
    const struct {
        const char* name;
        int flags;  // AllFlags: Flate 9, fonts embedded, CFF 0x200, glyphs rebuilt 0x400
        const char* type;
    } cases[] = {{"type1.pdf", 0x109, "Type 1 "}, {"cff.pdf", 0x309, "Type 1C"}, {"rebuilt.pdf", 0x509, "Type 1 "}};
    for (const auto& c : cases) {
        PDFWrite_SetParam("AllFlags", c.flags);
        const std::string path = HomePath(c.name);
        ExportPage(c.name, "/CMR10 findfont 12 scalefont setfont 100 700 moveto (Pellix writes) show "
                           "100 680 moveto (text, not outlines.) show");
        const auto fonts = run({"pdffonts", path});
        ASSERT_EQ(fonts.exit_code, 0) << fonts.output;
        // name, type, encoding, embedded, subset, unicode
        EXPECT_NE(fonts.output.find("+CMR10"), std::string::npos) << fonts.output << Joined(Messages());
        EXPECT_NE(fonts.output.find(c.type), std::string::npos) << fonts.output;
        EXPECT_NE(fonts.output.find("yes yes"), std::string::npos) << fonts.output;
        const auto text = run({"pdftotext", path, "-"});
        EXPECT_NE(text.output.find("Pellix writes"), std::string::npos) << text.output;
        EXPECT_NE(text.output.find("text, not outlines."), std::string::npos) << text.output;
        const auto check = run({"qpdf", "--check", path});
        EXPECT_EQ(check.exit_code, 0) << check.output;
    }
}

// The embedded program of the first FontFile of a PDF, inflated (with the
// zeros trailer added), and its font dictionary's /FirstChar and /Widths.
const char* kFontProgram = R"(
import re, sys, zlib
pdf = open(sys.argv[1], 'rb').read()
def body(number):
    m = re.search(rb'(?<![0-9])%d 0 obj' % number, pdf)
    return pdf[m.end():pdf.index(b'endobj', m.end())]
m = re.search(rb'/FontFile (\d+) 0 R', pdf)
obj = body(int(m.group(1)))
length = int(re.search(rb'/Length (\d+)', obj).group(1))
start = obj.index(b'stream') + 6
start += 2 if obj[start:start + 2] == b'\r\n' else 1
data = obj[start:][:length]
if b'/FlateDecode' in obj:
    data = zlib.decompress(data)
length1 = int(re.search(rb'/Length1 (\d+)', obj).group(1))
length2 = int(re.search(rb'/Length2 (\d+)', obj).group(1))
# PDF leaves out the zeros trailer that font tools want after eexec.
open(sys.argv[2], 'wb').write(data + b'\n' + (b'0' * 64 + b'\n') * 8 + b'cleartomark\n')
first = re.search(rb'/FirstChar (\d+)', pdf).group(1).decode()
widths = re.search(rb'/Widths \[([^]]*)\]', pdf).group(1).decode().split()
print(b'/FlateDecode' in obj, length1 + length2 == len(data), first, ' '.join(widths))
)";

// The glyphs of a subset program drawn the same as the original's, and
// its subroutine count.
const char* kSameGlyphs = R"(
import sys
from fontTools.t1Lib import T1Font
from fontTools.pens.recordingPen import RecordingPen
subset = T1Font(sys.argv[1])
original = T1Font(sys.argv[2]).getGlyphSet()
glyphs = subset.getGlyphSet()
same = 0
for name in sys.argv[3:]:
    a = RecordingPen(); glyphs[name].draw(a)
    b = RecordingPen(); original[name].draw(b)
    same += a.value == b.value and glyphs[name].width == original[name].width
print(same, len(subset.font['Private']['Subrs']))
)";

// The font program as a viewer gets it: compressed, named in its first
// line, its subroutines cut down to the used ones, and the font's own
// widths in /Widths even where the document's Metrics (as dvips gives
// them, in device pixels) differ.
TEST_F(TextPeer, EmbeddedType1ProgramIsCompactAndCarriesTheFontsWidths) {
    for (const char* program : {"t1disasm", "qpdf"})
        if (!have(program)) GTEST_SKIP() << program << " is needed";
    const std::string lmr10 = run({"kpsewhich", "lmr10.pfb"}).output;
    if (lmr10.empty()) GTEST_SKIP() << "lmr10.pfb is needed";
    PDFWrite_SetParam("AllFlags", 0x109);
    const std::string path = HomePath("lmr10.pdf");
    // Metrics in glyph units: a 505 (the font says 500), A 746 (750).
    ExportPage("lmr10.pdf",
               "(" + lmr10.substr(0, lmr10.find('\n')) + ") .loadfontfile "
               "dup length 1 add dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall "
               "/Metrics 2 dict dup /a 505 put dup /A 746 put def currentdict end /LMPixels exch definefont "
               "12 scalefont setfont 100 700 moveto (Aa Pellix writes) show");
    const std::string program = HomePath("lmr10.pfa");
    std::string script = HomePath("program.py");
    std::ofstream(script) << kFontProgram;
    // The font's dictionaries are packed in an object stream; qpdf writes
    // them out in plain, the font program's stream as it is.
    const std::string plain = HomePath("lmr10-plain.pdf");
    EXPECT_EQ(run({"qpdf", "--check", path}).exit_code, 0);
    ASSERT_EQ(run({"qpdf", "--object-streams=disable", "--stream-data=preserve", path, plain}).exit_code, 0);
    const auto extracted = run({"/usr/bin/python3", script, plain, program});
    ASSERT_EQ(extracted.exit_code, 0) << extracted.output << Joined(Messages());
    std::vector<std::string> fields;
    for (size_t at = 0, next; at < extracted.output.size(); at = next + 1) {
        next = extracted.output.find_first_of(" \n", at);
        if (next == std::string::npos) next = extracted.output.size();
        fields.push_back(extracted.output.substr(at, next - at));
    }
    ASSERT_GT(fields.size(), 3u);
    EXPECT_EQ(fields[0], "True");  // Flate-compressed
    EXPECT_EQ(fields[1], "True");  // Length1 + Length2 is the program
    const size_t first = std::stoul(fields[2]);
    ASSERT_GT(fields.size(), 3 + 'a' - first);
    EXPECT_EQ(fields[3 + 'A' - first], "750");
    EXPECT_EQ(fields[3 + 'a' - first], "500");
    EXPECT_EQ(ReadFile(program).rfind("%!FontType1-1.0: ", 0), 0u);
    EXPECT_NE(ReadFile(program).find("+LMRoman10-Regular"), std::string::npos);
    const auto listing = run({"t1disasm", program});
    EXPECT_EQ(listing.exit_code, 0) << listing.output;
    std::ofstream(HomePath("same.py")) << kSameGlyphs;
    script = HomePath("same.py");
    const auto same = run({"/usr/bin/python3", script, program, lmr10.substr(0, lmr10.find('\n')), "A", "a", "P",
                           "e", "l", "i", "x", "w", "r", "t", "s"});
    ASSERT_EQ(same.exit_code, 0) << same.output;
    int glyphs = 0, subrs = 0;
    std::sscanf(same.output.c_str(), "%d %d", &glyphs, &subrs);
    EXPECT_EQ(glyphs, 11);
    EXPECT_LT(subrs, 200);
    const auto check = run({"qpdf", "--check", path});
    EXPECT_EQ(check.exit_code, 0) << check.output;
}

// A program that draws on the screen too switches the writer's text fonts
// on only while it writes: the same font file then gives a text font for
// the writer and an outline font for the screen, each found again under
// its name, whichever came first, with no save level in between.
TEST_F(TextPeer, TheWritersTextFontsAndTheScreensOutlinesOfOneFileStayApart) {
    const struct {
        bool writing;
        const char* font;
    } steps[] = {{false, "CMR10"}, {true, "CMR10"}, {false, "CMR10"}, {true, "CMBX10"}, {false, "CMBX10"},
                 {true, "CMBX10"}, {true, "CMR10"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.font) + (step.writing ? " for the writer" : " for the screen"));
        const std::string on = step.writing ? "true" : "false";
        const std::string check = "userdict /PDFWrite.TextFontsOn " + on + " put /" + step.font +
                                  " findfont dup /FontName get /" + step.font +
                                  " ne { /not-the-font-asked-for undefined } if /Metrics known " + on +
                                  " ne { /not-the-kind-of-font-asked-for undefined } if";
        ASSERT_EQ(RunPS(check.c_str()), 0);
    }
    ASSERT_EQ(RunPS("userdict /PDFWrite.TextFontsOn undef"), 0);
}

// In SVG the page carries the glyphs it shows as an SVG font whose
// glyphs have the characters the text was written with.
TEST_F(TextPeer, SvgPageCarriesTheUsedGlyphsAsAnSvgFont) {
    // A second call must leave definefont working (a font file not loaded
    // before runs it).
    ASSERT_EQ(RunPS("PDFWrite.TextFonts"), 0);
    const std::string path = HomePath("font.svg");
    ExportPage("font.svg", "/CMTI10 findfont 12 scalefont setfont 100 700 moveto (Pellix) show");
    const std::string file = ReadFile(path);
    EXPECT_NE(file.find("<font-face font-family=\"CMTI10\""), std::string::npos) << file;
    for (const char* shown : {"<glyph unicode=\"P\"", "<glyph unicode=\"x\""})
        EXPECT_NE(file.find(shown), std::string::npos) << shown;
    EXPECT_EQ(file.find("<glyph unicode=\"Q\""), std::string::npos);
    EXPECT_NE(file.find(">Pellix</tspan>"), std::string::npos) << file;
    const auto parsed =
        run({"/usr/bin/python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])", path});
    EXPECT_EQ(parsed.exit_code, 0) << parsed.output;
}

// The numbers of a glyph's outline (the d attribute of the glyph element
// whose unicode attribute is the text), in order.
std::vector<double> GlyphOutline(const std::string& file, const std::string& unicode) {
    std::vector<double> numbers;
    const size_t glyph = file.find("<glyph unicode=\"" + unicode + "\"");
    if (glyph == std::string::npos) return numbers;
    const size_t d = file.find(" d=\"", glyph) + 4;
    const size_t end = file.find('"', d);
    for (size_t at = d; at < end;) {
        char* next = nullptr;
        const double value = std::strtod(file.c_str() + at, &next);
        if (next == file.c_str() + at) {
            ++at;
        } else {
            numbers.push_back(value);
            at = static_cast<size_t>(next - file.c_str());
        }
    }
    return numbers;
}

// An accent set over its letter reads as the accented letter, and the
// page's SVG font has a glyph of that character: the letter's outline
// and the accent's where the page draws it (centred over the e, 0.28 pt
// to the left of its origin: 28 units of 1000 to the em at 10 pt).
TEST_F(TextPeer, AccentedLetterGetsAGlyphOfItsLetterAndAccent) {
    const std::string path = HomePath("accent.svg");
    ExportPage("accent.svg", "/CMR10 findfont 10 scalefont setfont 99.72 700 moveto (\\023) show "
                             "100 700 moveto (e) show 200 700 moveto (e) show 300 700 moveto (\\023) show");
    const std::string file = ReadFile(path);
    EXPECT_NE(file.find(">&#xe9;</tspan>"), std::string::npos) << file;
    const std::vector<double> letter = GlyphOutline(file, "e"), accent = GlyphOutline(file, "&#xb4;"),
                              composite = GlyphOutline(file, "&#xe9;");
    ASSERT_FALSE(letter.empty());
    ASSERT_FALSE(accent.empty());
    ASSERT_EQ(composite.size(), letter.size() + accent.size()) << file;
    for (size_t i = 0; i < letter.size(); ++i) EXPECT_NEAR(composite[i], letter[i], 0.01) << i;
    for (size_t i = 0; i < accent.size(); ++i)
        EXPECT_NEAR(composite[letter.size() + i], accent[i] + (i % 2 == 0 ? -28 : 0), 0.05) << i;
}

// A maths accent is another font's glyph (CMR10's dot over CMMI10's X):
// the letter's SVG font gets the accented letter with the accent's
// outline, 3.5 pt right of the letter's origin and 2 pt up (350 and 200
// units of 1000 to the em at 10 pt).
TEST_F(TextPeer, MathsAccentOfAnotherFontJoinsTheLettersGlyph) {
    const std::string path = HomePath("maths-accent.svg");
    ExportPage("maths-accent.svg", "/CMR10 findfont 10 scalefont setfont 103.5 702 moveto (_) show "
                                   "/CMMI10 findfont 10 scalefont setfont 100 700 moveto (X) show 200 700 moveto (X) show "
                                   "/CMR10 findfont 10 scalefont setfont 300 700 moveto (_) show");
    const std::string file = ReadFile(path);
    EXPECT_NE(file.find(">&#x1e8a;</tspan>"), std::string::npos) << file;
    const std::vector<double> letter = GlyphOutline(file, "X"), accent = GlyphOutline(file, "&#x2d9;"),
                              composite = GlyphOutline(file, "&#x1e8a;");
    ASSERT_FALSE(letter.empty());
    ASSERT_FALSE(accent.empty());
    ASSERT_EQ(composite.size(), letter.size() + accent.size()) << file;
    for (size_t i = 0; i < letter.size(); ++i) EXPECT_NEAR(composite[i], letter[i], 0.01) << i;
    for (size_t i = 0; i < accent.size(); ++i)
        EXPECT_NEAR(composite[letter.size() + i], accent[i] + (i % 2 == 0 ? 350 : 200), 0.05) << i;
}

// Several accents over one letter (a row of CMR10's dots over CMMI10's X,
// as mathdots' \dddot sets it; an acute and a cedilla of the letter's
// font) read as the letter and all their marks, and its SVG font glyph
// draws every accent where the page does (units of 1000 to the em at
// 10 pt).
TEST_F(TextPeer, EveryAccentOverALetterJoinsItsGlyph) {
    const struct {
        const char* what;
        const char* ps;
        const char* text;  // of the accented letter
        const char* letter;
        std::vector<const char*> accents;
        std::vector<std::pair<double, double>> offsets;
    } cases[] = {
        {"triple dot",
         "/CMR10 findfont 10 scalefont setfont 101.5 702 moveto (_) show 104 702 moveto (_) show "
         "106.5 702 moveto (_) show /CMMI10 findfont 10 scalefont setfont 100 700 moveto (X) show "
         "200 700 moveto (X) show /CMR10 findfont 10 scalefont setfont 300 700 moveto (_) show",
         "&#x1e8a;&#x307;&#x307;", "X", {"&#x2d9;", "&#x2d9;", "&#x2d9;"}, {{150, 200}, {400, 200}, {650, 200}}},
        {"acute and cedilla",
         "/CMR10 findfont 10 scalefont setfont 100 700 moveto (\\023) show 100 700 moveto (\\030) show "
         "100 700 moveto (c) show 200 700 moveto (c\\023\\030) show",
         "&#x1e09;", "c", {"&#xb4;", "&#xb8;"}, {{0, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("accents.svg");
        ExportPage("accents.svg", c.ps);
        const std::string file = ReadFile(path);
        EXPECT_NE(file.find(std::string(">") + c.text + "</tspan>"), std::string::npos) << file;
        const std::vector<double> letter = GlyphOutline(file, c.letter), composite = GlyphOutline(file, c.text);
        ASSERT_FALSE(letter.empty());
        size_t expected = letter.size();
        for (const char* accent : c.accents) expected += GlyphOutline(file, accent).size();
        ASSERT_EQ(composite.size(), expected) << file;
        for (size_t i = 0; i < letter.size(); ++i) EXPECT_NEAR(composite[i], letter[i], 0.01) << i;
        size_t at = letter.size();
        for (size_t a = 0; a < c.accents.size(); ++a) {
            const std::vector<double> accent = GlyphOutline(file, c.accents[a]);
            ASSERT_FALSE(accent.empty()) << a;
            for (size_t i = 0; i < accent.size(); ++i, ++at)
                EXPECT_NEAR(composite[at], accent[i] + (i % 2 == 0 ? c.offsets[a].first : c.offsets[a].second), 0.05)
                    << "accent " << a << " number " << i;
        }
    }
}

}  // namespace
}  // namespace writer_tests
