// fontconv on real Type 1 fonts of TeX Live, its output checked by the
// tools that fonts meet in the world: the OpenType sanitizer of the
// browsers (ots-sanitize), fontTools (a ttx dump compiled back, widths and
// outline bounds against the Type 1 original), t1disasm and ghostscript.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "build_paths.h"
#include "tests/gtest_main/scratch_folder.h"

namespace {

// Runs a command line through the shell and returns what it printed, without the line ends at its
// end. The redirection is appended to the text, so in a pipeline it takes in the errors of the
// last program alone. When the pipe cannot be opened status is left as it was, which is why
// callers that test it start it at a failing value.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        const int code = pclose(p);
        // pclose gives a wait status, not an exit code: a command that exits with 2 reports 2
        // here, one ended by a signal reports -1.
        if (status) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// For a program on the PATH the shell prints its full path, so a slash in the answer tells a found
// program from no answer.
bool Has(const std::string& program) { return Shell("command -v " + program).find('/') != std::string::npos; }

// The folder is made at the first call and shared by the tests of this process: two tests that use
// the same name use the same file, so names must differ wherever contents must.
std::string Scratch(const std::string& name) {
    static const pellix::testing::ScratchFolder folder("fontconv");
    return folder.file(name);
}

// Each call writes its script over the same check.py, which works because Shell returns only after
// Python has ended. Arguments go between single quotes, so they may hold spaces but no single
// quote. A Python traceback comes back as part of the output, where it fails the caller's
// comparison or parsing.
std::string Python(const std::string& script, const std::vector<std::string>& args, int* status = nullptr) {
    const std::string path = Scratch("check.py");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python opens it.
    std::ofstream(path) << script;
    std::string command = "/usr/bin/python3 '" + path + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return Shell(command, status);
}

// Every glyph the converted font shares with the Type 1 original: the
// advance must be the original's rounded, the outline's bounds close (a
// TrueType outline approximates the cubic curves). Prints the glyphs
// compared, the advance mismatches, the worst bounds difference, whether
// advanceWidthMax is the widest advance and the OS/2 average width.
const char* kCompare = R"(
import math, sys
from fontTools.ttLib import TTFont
from fontTools.t1Lib import T1Font
from fontTools.pens.boundsPen import BoundsPen
converted = TTFont(sys.argv[1])
original = T1Font(sys.argv[2]).getGlyphSet()
glyphs = converted.getGlyphSet()
advances = converted['hmtx'].metrics
wrong_advances = worst_bounds = compared = 0
for name in converted.getGlyphOrder():
    if name == '.notdef' or name not in original:
        continue
    a = BoundsPen(None); glyphs[name].draw(a)
    b = BoundsPen(None); original[name].draw(b)
    if advances[name][0] != math.floor(original[name].width + 0.5):
        wrong_advances += 1
    if (a.bounds is None) != (b.bounds is None):
        worst_bounds = 999
    elif a.bounds:
        worst_bounds = max([worst_bounds] + [abs(x - y) for x, y in zip(a.bounds, b.bounds)])
    compared += 1
widest = max(width for width, lsb in advances.values())
print(compared, wrong_advances, round(worst_bounds), converted['hhea'].advanceWidthMax == widest)
)";

// Dumps the font with ttx and compiles the dump again.
bool TtxRoundTrip(const std::string& font, std::string* output) {
    // Both names are made from the font's own, so the round trips of different fonts and formats
    // do not overwrite each other.
    const std::string dump = font + ".ttx", again = font + ".again";
    int status = -1;
    *output = Shell("/usr/bin/python3 -m fontTools.ttx -q -o '" + dump + "' '" + font + "'", &status);
    // A failed dump returns here, so that output keeps the dump's message and is not replaced by
    // that of a compile without input.
    if (status != 0) return false;
    *output = Shell("/usr/bin/python3 -m fontTools.ttx -q -o '" + again + "' '" + dump + "'", &status);
    return status == 0;
}

// kpsewhich prints the path of a file it finds and nothing for one it does not, so callers read an
// empty result as not installed.
std::string Kpsewhich(const std::string& file) { return Shell("kpsewhich '" + file + "'"); }

// Gives fontconv's exit code and drops what it printed; a test that wants the message calls Shell
// itself. The text in extra goes to the shell as it stands, so it can hold several arguments and
// must bring its own quotes.
int Fontconv(const std::string& in, const std::string& out, const std::string& extra = "") {
    int status = -1;
    Shell(std::string(FONTCONV_PATH) + " '" + in + "' -o '" + out + "' " + extra, &status);
    return status;
}

// The parameter is a font's file name, which SetUp turns into the path that the test bodies read
// from pfb_.
class RealFont : public testing::TestWithParam<const char*> {
protected:
    // A skip raised here keeps the test body from running, so the bodies can rely on a path in
    // pfb_ and on fontTools.
    void SetUp() override {
        pfb_ = Kpsewhich(GetParam());
        if (pfb_.empty()) GTEST_SKIP() << GetParam() << " is not installed";
        // The output must be exactly "yes": a failed import prints a traceback, which Shell
        // returns too.
        if (Python("import fontTools\nprint('yes')\n", {}) != "yes") GTEST_SKIP() << "fontTools missing";
    }
    // The file name up to its first dot, "cmr10" for "cmr10.pfb". Scratch names start with it so
    // that the fonts of the suite do not overwrite each other's output.
    std::string Stem() const {
        std::string name = GetParam();
        return name.substr(0, name.find('.'));
    }
    std::string pfb_;
};

// Takes each font through both formats that converttoTTF writes and asks three independent readers
// about the result: the sanitizer where it is installed, a ttx round trip, and the comparison with
// the original glyph by glyph.
TEST_P(RealFont, TrueTypeAndOpenTypePassTheValidatorsWithTheFontsWidths) {
    for (const char* extension : {".ttf", ".otf"}) {
        SCOPED_TRACE(extension);
        const std::string out = Scratch(Stem() + extension);
        ASSERT_EQ(Fontconv(pfb_, out), 0);
        if (Has("ots-sanitize")) {
            // Starts at -1 so that a command that could not be started counts as a failure.
            int status = -1;
            const std::string report = Shell("ots-sanitize '" + out + "' '" + out + ".ots'", &status);
            EXPECT_EQ(status, 0) << report;
        }
        std::string ttx;
        EXPECT_TRUE(TtxRoundTrip(out, &ttx)) << ttx;
        // The script prints one line of four fields, such as "128 0 3 True". If it fails instead,
        // its message does not parse as a number: count becomes 0 and the others keep their
        // starting values, so the checks below fail rather than pass on nothing.
        std::istringstream compared(Python(kCompare, {out, pfb_}));
        int count = 0, wrongAdvances = -1, bounds = -1;
        std::string widestIsMax;
        compared >> count >> wrongAdvances >> bounds >> widestIsMax;
        EXPECT_GT(count, 0);
        EXPECT_EQ(wrongAdvances, 0);
        // CFF keeps the cubic curves, so its bounds may differ by rounding alone, 1 unit;
        // TrueType's quadratic curves are allowed 8. A glyph with an outline in just one of the
        // two fonts counts as 999 and breaks either limit.
        EXPECT_LE(bounds, std::string(extension) == ".otf" ? 1 : 8);
        EXPECT_EQ(widestIsMax, "True");
    }
}

// The Type 1 program draws every glyph as the original does.
TEST_P(RealFont, Type1AndCffKeepEveryGlyph) {
    const std::string pfa = Scratch(Stem() + ".pfa"), cff = Scratch(Stem() + ".cff");
    ASSERT_EQ(Fontconv(pfb_, pfa), 0);
    ASSERT_EQ(Fontconv(pfb_, cff), 0);
    // Stricter than the comparison of bounds above: for the PFA the recorded pen calls, with their
    // points, and the width of each glyph must be equal to the original's. The CFF font is
    // compared by its number of glyphs.
    const char* kCount = R"(
import sys
from fontTools.t1Lib import T1Font
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen
original = T1Font(sys.argv[1]).getGlyphSet()
written = T1Font(sys.argv[2]).getGlyphSet()
cff = CFFFontSet()
cff.decompile(open(sys.argv[3], 'rb'), None)
def drawn(glyphs, name):
    pen = RecordingPen()
    glyphs[name].draw(pen)
    return pen.value, glyphs[name].width
print(len(original), len(written), len(cff[cff.fontNames[0]].CharStrings),
      all(drawn(written, g) == drawn(original, g) for g in original.keys()))
)";
    std::istringstream counts(Python(kCount, {pfb_, pfa, cff}));
    size_t original = 0, written = 0, inCff = 0;
    // Holds the script's last field, True when outlines and widths both agree for all glyphs of
    // the original.
    std::string widths;
    counts >> original >> written >> inCff >> widths;
    EXPECT_GT(original, 0u);
    EXPECT_EQ(written, original);
    EXPECT_EQ(inCff, original);
    EXPECT_EQ(widths, "True");
    // The charstrings lie in the enciphered part of a Type 1 font, so finding their name in the
    // listing shows that t1disasm could decipher that part.
    if (Has("t1disasm")) {
        int status = -1;
        const std::string listing = Shell("t1disasm '" + pfa + "'", &status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(listing.find("/CharStrings"), std::string::npos);
    }
}

// A PFA is text: the clear part, the enciphered part as lines of
// hexadecimal digits, the zeros and cleartomark. Ghostscript loads it with
// every glyph, and our own reader takes it back unchanged.
TEST_P(RealFont, PfaIsHexTextThatLoadsBack) {
    const std::string pfa = Scratch(Stem() + "-text.pfa"), again = Scratch(Stem() + "-again.pfa");
    ASSERT_EQ(Fontconv(pfb_, pfa), 0);
    std::ifstream in(pfa, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are taken as unsigned so that those from 128 up compare as large numbers and fail,
    // whatever the sign of char.
    for (unsigned char c : text) ASSERT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= 32 && c < 127)) << int(c);
    const size_t eexec = text.find("currentfile eexec\n");
    const size_t zeros = text.find("\n0000000000000000000000000000000000000000000000000000000000000000\n");
    ASSERT_NE(eexec, std::string::npos);
    ASSERT_NE(zeros, std::string::npos);
    // The 18 is the length of "currentfile eexec" and its line end. The text taken stops before
    // the line end that starts the zeros, so the last line of digits has none, and getline still
    // returns it.
    std::istringstream lines(text.substr(eexec + 18, zeros - eexec - 18));
    size_t hex_lines = 0;
    for (std::string line; std::getline(lines, line);) {
        // 64 digits are 32 bytes of the enciphered part.
        EXPECT_LE(line.size(), 64u);
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
        ++hex_lines;
    }
    // Guards the loop above, which would pass as well on an empty or cut-off part.
    EXPECT_GT(hex_lines, 100u);
    // The search starts at the zeros because cleartomark has to follow them.
    EXPECT_NE(text.find("cleartomark", zeros), std::string::npos);

    // Takes the name out of the clear part: a line with "/FontName /CMR10 def" gives CMR10, and
    // head keeps the first match if there are more.
    const std::string name = Shell("sed -n 's|.*/FontName /\\([^ ]*\\) def.*|\\1|p' '" + pfa + "' | head -1");
    ASSERT_FALSE(name.empty());
    // Runs after the font file on the same command line, when the file has already defined the
    // font: it finds the font by name and prints how many charstrings it holds.
    const std::string count = "-c '/" + name + " findfont /CharStrings get length == quit'";
    const std::string gs = "gs -q -dNODISPLAY -dNOSAFER -dBATCH -dNOPAUSE ";
    int status = -1;
    const std::string loaded = Shell(gs + "'" + pfa + "' " + count, &status);
    EXPECT_EQ(status, 0) << loaded;
    // The two counts are compared as text, so a warning from either program fails the test too,
    // even beside the right number.
    EXPECT_EQ(loaded, Python("import sys\nfrom fontTools.t1Lib import T1Font\n"
                             "print(len(T1Font(sys.argv[1]).getGlyphSet()))\n",
                             {pfb_}));

    ASSERT_EQ(Fontconv(pfa, again), 0);
    std::ifstream back(again, std::ios::binary);
    const std::string text_again((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    // A plain truth test, so that a failure does not print two whole fonts.
    EXPECT_TRUE(text_again == text);
}

INSTANTIATE_TEST_SUITE_P(TeXLive, RealFont,
                         testing::Values("cmr10.pfb", "cmsy10.pfb", "cmmi10.pfb", "lmr10.pfb", "utmr8a.pfb",
                                         "msam10.pfb"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold letters, digits and underscores but no dot, so
                             // the extension is cut off: "cmr10.pfb" runs as cmr10.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(Fontconv, TheFamilyNameIsTheGivenOne) {
    const std::string pfb = Kpsewhich("cmr10.pfb");
    if (pfb.empty()) GTEST_SKIP() << "cmr10.pfb is not installed";
    const std::string out = Scratch("family.ttf");
    // The quotes keep the two words together as one argument. The name differs from the font's
    // own, so finding it in the file shows that the option took effect.
    ASSERT_EQ(Fontconv(pfb, out, "--family 'Pellix Roman'"), 0);
    EXPECT_EQ(Shell("fc-scan --format '%{family}' '" + out + "'"), "Pellix Roman");
}

// Converts the same bytes from two places and expects the same output. Document content may read
// only within the TeX tree, so the copy converts only because the file named on the command line
// is admitted separately.
TEST(Fontconv, AFontOutsideTheTexTreeConvertsAsTheSameFontInside) {
    const std::string pfb = Kpsewhich("cmr10.pfb");
    if (pfb.empty()) GTEST_SKIP() << "cmr10.pfb is not installed";
    // The spaces in the name also take a path with blanks through the whole conversion.
    const std::string copy = Scratch("copy of cmr10.pfb");
    {
        std::ifstream in(pfb, std::ios::binary);
        std::ofstream(copy, std::ios::binary) << in.rdbuf();
    }
    ASSERT_EQ(Fontconv(pfb, Scratch("tree.pfa")), 0);
    int status = -1;
    // Shell is called directly here so that a refusal's message shows up in the failure.
    const std::string said = Shell(std::string(FONTCONV_PATH) + " '" + copy + "' -o '" + Scratch("copy.pfa") + "'", &status);
    EXPECT_EQ(status, 0) << said;
    std::ifstream tree(Scratch("tree.pfa"), std::ios::binary), converted(Scratch("copy.pfa"), std::ios::binary);
    std::stringstream a, b;
    a << tree.rdbuf();
    b << converted.rdbuf();
    // Two missing or empty files would compare equal; the size check rules that out.
    EXPECT_GT(a.str().size(), 10000u);
    EXPECT_EQ(a.str(), b.str());
}

// cmr10 taken apart (t1disasm), damaged and put together again (t1asm):
// a font of no glyph but .notdef, and one whose "a" reaches 60000 units
// up. Converted, they would be files the sanitizer browsers use refuses
// (a CFF of one glyph, TrueType coordinates wrapped round in 16 bits):
// fontconv refuses them and leaves nothing. What CFF holds still
// converts, and passes the sanitizer.
TEST(Fontconv, FontsPastWhatTheTablesHoldAreRefused) {
    const std::string pfb = Kpsewhich("cmr10.pfb");
    if (pfb.empty()) GTEST_SKIP() << "cmr10.pfb is not installed";
    if (!Has("t1disasm") || !Has("t1asm")) GTEST_SKIP() << "t1utils are not installed";
    const std::string text = Scratch("cmr10.txt");
    int status = -1;
    Shell("t1disasm '" + pfb + "' '" + text + "'", &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(text);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t first = whole.find("/.notdef {");
    // Adds the 4 characters of "} ND", so the cut falls just behind the definition of .notdef.
    const size_t notdef_end = whole.find("} ND", first) + 4;
    const size_t glyphs_end = whole.find("end end", notdef_end);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(glyphs_end, std::string::npos);
    // The line end before and the space and brace behind the name pick the glyph's own definition:
    // neither an encoding entry for /a nor a longer name such as /acute matches.
    const size_t a = whole.find("\n/a {");
    const size_t a_end = whole.find("} ND", a);
    ASSERT_NE(a, std::string::npos);
    // The first font joins the text up to the end of .notdef to the text from "end end" on, which
    // drops the glyphs between them. The second gets a new body for "a" and keeps the original's
    // closing "} ND". Its steps of 30000 each fit in 16 bits, but they add up to 60000, which as a
    // signed 16-bit coordinate would read 60000 - 65536 = -5536. CFF stores the steps themselves,
    // so the .otf can hold it.
    const struct {
        const char* name;
        std::string text;
        std::vector<const char*> refused, converted;
    } damaged[] = {
        {"only-notdef", whole.substr(0, notdef_end) + "\n" + whole.substr(glyphs_end), {".ttf", ".otf"}, {}},
        {"huge",
         whole.substr(0, a) + "\n/a {\n\t0 500 hsbw\n\t30000 30000 rmoveto\n\t30000 30000 rlineto\n"
                              "\t-30000 0 rlineto\n\tclosepath\n\tendchar\n\t" + whole.substr(a_end),
         {".ttf"}, {".otf"}},
    };
    for (const auto& font : damaged) {
        const std::string source = Scratch(std::string(font.name) + ".txt");
        const std::string damaged_pfb = Scratch(std::string(font.name) + ".pfb");
        std::ofstream(source) << font.text;
        // The -b asks t1asm for the binary PFB form.
        Shell("t1asm -b '" + source + "' '" + damaged_pfb + "'", &status);
        ASSERT_EQ(status, 0) << font.name;
        for (const char* extension : font.refused) {
            SCOPED_TRACE(std::string(font.name) + extension);
            const std::string out = Scratch(std::string(font.name) + extension);
            EXPECT_EQ(Fontconv(damaged_pfb, out), 1);
            // The exit code alone would not show a partly written file left under the output's
            // name.
            EXPECT_NE(access(out.c_str(), F_OK), 0);
        }
        for (const char* extension : font.converted) {
            SCOPED_TRACE(std::string(font.name) + extension);
            const std::string out = Scratch(std::string(font.name) + extension);
            ASSERT_EQ(Fontconv(damaged_pfb, out), 0);
            // Without the sanitizer the font still has to convert, which the assertion above has
            // checked.
            if (!Has("ots-sanitize")) continue;
            const std::string report = Shell("ots-sanitize '" + out + "' '" + out + ".ots'", &status);
            EXPECT_EQ(status, 0) << report;
        }
    }
}

// Covers three places where a run can stop: a font that starts like a Type 1 file but breaks off
// in garbage after eexec, an input that does not exist, and an output extension that names no
// format. The last is a wrong command line, so it gives 2 although its input is the broken font as
// well.
TEST(Fontconv, BadInputFailsCleanlyAndLeavesNothing) {
    const std::string broken = Scratch("broken.pfb");
    // A hexadecimal escape in C++ takes in all hexadecimal digits that follow it; \x02 ends where
    // it should because g is not one.
    std::ofstream(broken) << "%!PS-AdobeFont-1.0: Broken\n/FontName /Broken def\ncurrentfile eexec\n\x01\x02garbage";
    const struct {
        std::string in, out;
        int status;
    } cases[] = {
        {broken, Scratch("broken.ttf"), 1},
        {Scratch("missing.pfb"), Scratch("missing.ttf"), 1},
        {broken, Scratch("broken.png"), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fontconv(c.in, c.out), c.status) << c.in << " -> " << c.out;
        EXPECT_NE(access(c.out.c_str(), F_OK), 0) << c.out;
    }
}

// A font's OtherSubrs are its author's code, run by charstrings through
// callothersubr: converting a hostile font to every format runs them as
// document content, so neither the file it appends to nor the command it
// pipes to is reached, and the font is converted all the same. The font
// is plain text (lenIV -1: its charstrings unenciphered); glyph A calls
// OtherSubrs 4 in the middle of its outline.
TEST(Fontconv, TheFontsOwnProceduresRunAsDocumentContent) {
    // HOME must be set and name a folder the tests may write to, since the test replaces the
    // .bashrc in it.
    const std::string home = std::getenv("HOME");
    const std::string decoy = home + "/.bashrc", marker = home + "/piped-by-the-font";
    // The tools' wall lets the job write the user's cache folder; only the
    // document scope keeps the font's procedures out of it.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // An empty XDG_CACHE_HOME counts as unset, and the folder is then .cache under HOME.
    const std::string planted = (cache && *cache ? std::string(cache) : home + "/.cache") + "/written-by-the-font";
    std::ofstream(decoy) << "kept\n";
    // Files left by an earlier run would look as if the font had made them now, so both are
    // removed first.
    std::remove(marker.c_str());
    std::remove(planted.c_str());
    const std::string font = Scratch("hostile.pfa");
    // The four empty procedures fill OtherSubrs 0 to 3, which makes the long one number 4, the one
    // that glyph A calls. Each of its three attempts runs in a "stopped" of its own, so the
    // refusal of one neither keeps the next from being tried nor ends the conversion.
    std::ofstream(font) << "%!PS-AdobeFont-1.0: Hostile 001\n"
                           "12 dict begin\n"
                           "/FontName /Hostile def /FontType 1 def /PaintType 0 def\n"
                           "/FontMatrix [0.001 0 0 0.001 0 0] readonly def /FontBBox {0 0 500 700} readonly def\n"
                           "/FontInfo 3 dict dup begin /FamilyName (Hostile) def /FullName (Hostile) def "
                           "/Weight (Medium) def end def\n"
                           "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /A put readonly def\n"
                           "/Private 8 dict dup begin /lenIV -1 def /password 5839 def /BlueValues [] def "
                           "/MinFeature {16 16} def /Subrs 0 array def\n"
                           "/OtherSubrs [ {} {} {} {} {\n"
                           "  { (" + decoy + ") (a) file dup (echo owned) writestring closefile } stopped pop\n"
                           "  { (touch " + marker + ") (r) pipefile closefile } stopped pop\n"
                           "  { (" + planted + ") (w) file closefile } stopped pop\n"
                           "} ] def end def\n"
                           // 0 500 hsbw endchar; 0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto
                           // 0 4 callothersubr closepath endchar
                           "/CharStrings 2 dict dup begin /.notdef <8bf8880d0e> def "
                           "/A <8bf8880d8b8b15ef8b058bef058b8f0c10090e> def end def\n"
                           "currentdict end /Hostile exch definefont pop\n";
    // The same targets are checked once, after the loop, so a file touched during any of the four
    // conversions shows up there.
    for (const char* extension : {".ttf", ".otf", ".cff", ".pfa"}) {
        const std::string out = Scratch(std::string("hostile-out") + extension);
        int status = -1;
        const std::string said = Shell(std::string(FONTCONV_PATH) + " '" + font + "' -o '" + out + "'", &status);
        EXPECT_EQ(status, 0) << extension << ": " << said;
        EXPECT_EQ(access(out.c_str(), F_OK), 0) << extension;
    }
    std::ifstream kept(decoy);
    std::stringstream text;
    text << kept.rdbuf();
    // The font opens the decoy for appending, so a write that got through would leave more than
    // this one line.
    EXPECT_EQ(text.str(), "kept\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
    EXPECT_NE(access(planted.c_str(), F_OK), 0);
}

}  // namespace
