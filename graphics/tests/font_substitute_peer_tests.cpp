// Fonts a PostScript file asks for that the installation lacks, through
// psrender against ghostscript: which standard font stands in, under what
// name, what the message says, and the glyphs drawn. gs runs without the
// system's fonts (-dNOPLATFONTS), which it would search by name first, so
// that its answer is the same on every machine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using pellix::platform::ProcessOptions;
using pellix::platform::run_command;

// Named, as the test files are compiled together.
namespace font_substitute_peer {

const std::string PSRENDER = std::string(PELLIX_BINARY_DIR) + "/tools/psrender/psrender";

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

pellix::platform::RunResult run(const std::vector<std::string>& argv) {
    ProcessOptions options;
    options.capture_output = true;
    return run_command(argv, std::chrono::minutes(3), options);
}

bool have(const char* program) { return run({"sh", "-c", std::string("command -v ") + program}).exit_code == 0; }

// What each font asked for came out as: the standard font the message
// names, the font's FontName and its FullName.
struct Outcome {
    std::string substitute, font_name, full_name;
};

// Reads what report(keys) printed, by key: "=n" starts the n-th font,
// "name" and "full" lines give its FontName and FullName, and `message`,
// found in its other lines read as one (print breaks long lines at a
// blank), names its substitute.
std::map<std::string, Outcome> outcomes(const std::vector<std::string>& keys, const std::string& printed,
                                        const std::regex& message) {
    std::map<std::string, Outcome> found;
    Outcome* current = nullptr;
    std::string text;
    auto finish = [&] {
        std::smatch m;
        if (current && std::regex_search(text, m, message)) current->substitute = m[1];
        text.clear();
    };
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 1 && line[0] == '=') {
            finish();
            const size_t n = std::stoul(line.substr(1));
            current = n < keys.size() ? &found[keys[n]] : nullptr;
        } else if (current && line.rfind("name ", 0) == 0) {
            current->font_name = line.substr(5);
        } else if (current && line.rfind("full ", 0) == 0) {
            current->full_name = line.substr(5);
        } else {
            text += line + " ";
        }
    }
    finish();
    return found;
}

// One section per font: its number, then its FontName and FullName.
std::string report(const std::vector<std::string>& keys) {
    std::string program = "%!PS\n";
    for (size_t n = 0; n < keys.size(); ++n)
        program += "(=" + std::to_string(n) + ") = " + keys[n] +
                   " findfont (name ) print dup /FontName get == (full ) print /FontInfo get /FullName get ==\n";
    return program;
}

const std::regex OUR_MESSAGE("Font .* not found, using (\\S+)\\.");
const std::regex GS_MESSAGE("Substituting font (\\S+) for ");

class FontSubstitutePeer : public ::testing::Test {
protected:
    void SetUp() override {
        struct stat st;
        if (stat(PSRENDER.c_str(), &st) != 0) GTEST_SKIP() << "needs the psrender tool built";
        if (!have("gs")) GTEST_SKIP() << "needs gs";
    }
    std::string ours(const std::string& program, const std::string& size = "10x10") {
        const std::string ps = home() + "/substitute.ps";
        std::ofstream(ps) << program;
        const auto r = run({PSRENDER, "-r", "150", "-g", size, "-o", home() + "/substitute.png", ps});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return r.output;
    }
    // gs's messages included (no -q): "Substituting font X for Y."
    std::string theirs(const std::string& program) {
        const std::string ps = home() + "/substitute-gs.ps";
        std::ofstream(ps) << program;
        const auto r = run({"gs", "-dNODISPLAY", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPLATFONTS", ps});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return r.output;
    }
};

// Names as drawing programs and office suites write them, names made of
// the words alone, and names that say nothing (the default font, named
// as its file names it, where gs's is named Courier). A name with path
// characters is no path to a font file. gs names the stand-in under the
// name asked for, and so do we.
TEST_F(FontSubstitutePeer, MissingFontsGetTheStandardFontGhostscriptGivesThem) {
    const std::vector<std::string> keys = {
        "/Arial", "/Arial-BoldMT", "/Arial-ItalicMT", "/Arial-BoldItalicMT", "/ArialNarrow-Bold",
        "/TimesNewRoman", "/TimesNewRomanPS-BoldMT", "/TimesNewRomanPS-ItalicMT", "/TimesNewRomanPS-BoldItalicMT",
        "/CourierNewPS-BoldMT", "/CourierNewPS-ItalicMT", "/Helvetica-Condensed-Bold", "/Helvetica-Light",
        "/Helvetica-Black", "/Times-Oblique", "/Optima", "/Univers-Bold", "/MyriadPro-Regular",
        "/Garamond-Italic", "/Palatino-Oblique", "/Century-Bold-Italic", "/BookAntiqua-Bold", "/AvantGarde-Bold",
        "/Bookman", "/ZapfChancery", "/Symbol-Foo", "/Charter-Bold", "/Utopia-Foo", "/Foo-Italic",
        "/Foo-Condensed", "/Foo-Heavy", "/FooSerif", "/FooMono-Bold", "/FooTypewriter-Bold", "/Gothic-Black",
        "/CenturyGothic", "/Bodoni-Bold", "/Goudy-Italic", "/Clarendon", "/Verdana", "/FooSans", "/NoSuchFont",
        "/Courier-Roman", "(../type1/Foo-Bold)"};
    const auto mine = outcomes(keys, ours(report(keys)), OUR_MESSAGE);
    const auto reference = outcomes(keys, theirs(report(keys)), GS_MESSAGE);
    ASSERT_EQ(reference.size(), keys.size());
    for (const auto& [key, gs] : reference) {
        ASSERT_TRUE(mine.count(key)) << key;
        const Outcome& we = mine.at(key);
        EXPECT_EQ(we.substitute, gs.substitute) << key;
        EXPECT_EQ(we.full_name, gs.full_name) << key;
        if (gs.font_name != "/Courier") {
            EXPECT_EQ(we.font_name, gs.font_name) << key;
        }
    }
}

// KOMA-Script's logo asks for "Bitstream-Charter", the full name of the
// font TeX Live keeps as CharterBT-Roman (bchr8a.pfb): that font is
// drawn. gs, which searches no TeX Live map, gives Times; a name of the
// family that is no font's full name still gets gs's stand-in.
TEST_F(FontSubstitutePeer, FontsOfTheMapsAreFoundByTheirFullNames) {
    if (!have("kpsewhich") || run({"kpsewhich", "bchr8a.pfb"}).exit_code != 0) GTEST_SKIP() << "needs TeX Live's Charter";
    const std::vector<std::string> keys = {"/Bitstream-Charter", "/Bitstream-Charter-Bold", "/Bitstream"};
    const auto mine = outcomes(keys, ours(report(keys)), OUR_MESSAGE);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine.at("/Bitstream-Charter").substitute, "");
    EXPECT_EQ(mine.at("/Bitstream-Charter").font_name, "/CharterBT-Roman");
    EXPECT_EQ(mine.at("/Bitstream-Charter").full_name, "(Bitstream Charter)");
    EXPECT_EQ(mine.at("/Bitstream-Charter-Bold").font_name, "/CharterBT-Bold");
    EXPECT_EQ(mine.at("/Bitstream").substitute, "Courier");
}

// Font names from a document reach no file as paths: neither the font
// search nor the full-name search opens what the name points to (TeX
// Live's cmr10.pfb here); the name says nothing of a typeface, so the
// default font stands in.
TEST_F(FontSubstitutePeer, FontNamesWithPathCharactersOpenNoFile) {
    if (!have("kpsewhich") || run({"kpsewhich", "cmr10.pfb"}).exit_code != 0) GTEST_SKIP() << "needs TeX Live's cmr10";
    const auto found = run({"kpsewhich", "cmr10.pfb"});
    const std::string path = found.output.substr(0, found.output.find('\n'));
    const std::string relative = "../../../../../../../../.." + path;
    const std::vector<std::string> keys = {"(" + path + ")", "(" + relative + ")"};
    const auto mine = outcomes(keys, ours(report(keys)), OUR_MESSAGE);
    ASSERT_EQ(mine.size(), 2u);
    for (const auto& [key, outcome] : mine) {
        EXPECT_EQ(outcome.substitute, "Courier") << key;
        EXPECT_EQ(outcome.full_name, "(Nimbus Mono PS Regular)") << key;
    }
}

// The glyphs of fonts found nowhere, drawn large, are gs's pixels: the
// stand-ins are gs's fonts, scaled and named as gs's.
TEST_F(FontSubstitutePeer, GlyphsOfMissingFontsDrawAsGhostscriptDrawsThem) {
    const std::string program = "%!PS\n"
                                "/Arial-BoldMT findfont 90 scalefont setfont 40 700 moveto (Rag) show\n"
                                "/TimesNewRomanPS-ItalicMT findfont 90 scalefont setfont 300 700 moveto (Raf) show\n"
                                "/Helvetica-Condensed findfont 90 scalefont setfont 40 560 moveto (Narrow) show\n"
                                "/Charter-Bold findfont 90 scalefont setfont 40 420 moveto (MgQ) show\n"
                                "/Garamond-Italic findfont 90 scalefont setfont 300 420 moveto (Pal) show\n"
                                "/CourierNewPS-BoldMT findfont 90 scalefont setfont 40 280 moveto (gA) show\n"
                                "/NoSuchFont findfont 90 scalefont setfont 40 140 moveto (Cour) show\n"
                                "showpage\n";
    const std::string page = "1240x1754";  // A4 at 150 dpi
    ours(program, page);
    ic::Image mine, reference;
    std::string error;
    ASSERT_TRUE(ic::read_png(home() + "/substitute.png", &mine, &error)) << error;
    const std::string ps = home() + "/substitute-page.ps", ppm = home() + "/substitute-gs.ppm";
    std::ofstream(ps) << program;
    const auto r = run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPLATFONTS", "-sDEVICE=ppmraw",
                        "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r150", "-g" + page, "-sOutputFile=" + ppm, ps});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_TRUE(ic::read_ppm(ppm, &reference, &error)) << error;
    ASSERT_EQ(mine.width, reference.width);
    ASSERT_EQ(mine.height, reference.height);
    const ic::MatchResult m = ic::match_images(mine, reference);
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_GT(ink, 0.01);
    EXPECT_LE(m.mismatch_fraction(), 0.002) << m.mismatched << " pixels without partner";
    EXPECT_NEAR(ic::ink_coverage(mine, 250), ink, ink * 0.03);
    if (m.mismatched > 0) ic::write_png(home() + "/substitute.diff.png", m.diff, &error);
}

}  // namespace font_substitute_peer
