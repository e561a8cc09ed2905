// Real Type 1 fonts shown by this engine and by ghostscript: for every
// encoded glyph of a font at 1000 units, stringwidth and the box of
// charpath flattenpath pathbbox agree within 0.5/1000 em; ashow,
// widthshow and kshow advances of a sentence agree too. This interpreter
// flattens to whole device units, so its side draws at ten device units
// per unit, as a printer would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "graphics/font_standard_encoding.h"
#include "graphics/tests/gs_oracle.h"
#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/type1_test_font.h"
#include "ps/composite.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"

using namespace gtest_graphics;

namespace {

// A file name of this process's own (the tests run side by side), in the
// test's own folder when it runs isolated, which goes away afterwards.
std::string Scratch(const std::string& name) {
    const char* root = std::getenv("PELLIX_TEST_ROOT");
    std::string dir = root ? std::string(root) + "/" : std::string(::testing::TempDir());
    return dir + "show_peer_" + std::to_string(getpid()) + "_" + name;
}

PSObject Name(const std::string& text) { return PS_make_name(PS_intern(text.c_str(), 1), false); }

PSObject String(const std::vector<uint8_t>& bytes) {
    PSObject s = PS_newstring(static_cast<uint32_t>(bytes.size()));
    if (s.value.string) std::memcpy(s.value.string, bytes.data(), bytes.size());
    return s;
}

void Def(PSDict* d, const char* key, const PSObject& value) { PS_def(d, PS_intern(key, 0), value); }

// The font as a dictionary of this interpreter, defined in userdict as
// /TF at 1000 units (FontMatrix [1 0 0 1 0 0]) with its FID.
bool DefineFont(const std::string& pfb) {
    std::string clear = type1_test::ClearText(pfb);
    type1_test::FontTables t = type1_test::ReadBinaryTables(type1_test::PrivatePart(pfb));
    PSDict* font = PS_newdict(20);
    PSDict* priv = PS_newdict(10);
    PSDict* charstrings = PS_newdict(static_cast<int32_t>(t.glyphs.size()) + 1);
    if (!font || !priv || !charstrings) return false;
    Def(font, "FontType", PS_make_int(1));
    Def(font, "PaintType", PS_make_int(0));
    Def(font, "FontName", Name(type1_test::FontName(clear)));
    PSObject matrix = PS_newarray(6);
    const float m[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) matrix.value.array[i] = PS_make_real(m[i]);
    Def(font, "FontMatrix", matrix);
    PSObject encoding = PS_newarray(256);
    auto built_in = type1_test::BuiltInEncoding(clear);
    for (int code = 0; code < 256; ++code) {
        const char* standard = Font_StandardGlyphName(code);
        std::string name = built_in.empty() ? (standard ? standard : ".notdef")
                                            : (built_in.count(code) ? built_in[code] : ".notdef");
        encoding.value.array[code] = Name(name);
    }
    Def(font, "Encoding", encoding);
    for (auto& [name, bytes] : t.glyphs) PS_def(charstrings, PS_intern(name.c_str(), 1), String(bytes));
    PSObject subrs = PS_newarray(static_cast<uint32_t>(t.subrs.size()));
    for (size_t i = 0; i < t.subrs.size(); ++i) subrs.value.array[i] = String(t.subrs[i]);
    Def(priv, "Subrs", subrs);
    Def(priv, "lenIV", PS_make_int(t.lenIV));
    Def(font, "Private", PS_dictobject(priv));
    Def(font, "CharStrings", PS_dictobject(charstrings));
    Def(PS_userdict, "TF", PS_dictobject(font));
    return RunPS("TF /FID 0 1 TF makefontID put") == 0;
}

// For each encoded glyph: code, stringwidth x, and the outline's box.
const char* const PER_GLYPH =
    "0.2 setflat /s 1 string def 0 1 255 { /c exch def TF /Encoding get c get dup /.notdef ne "
    "{ TF /CharStrings get exch known } { pop false } ifelse "
    "{ s 0 c put c s stringwidth pop newpath 0 0 moveto s false charpath flattenpath pathbbox } if } for ";

const char* const SENTENCE =
    "0 0 moveto 3 1 (Hawaii, Tokyo.) ashow currentpoint "
    "0 0 moveto 7 0 32 (the quick brown fox) widthshow currentpoint "
    "0 0 moveto 2 3 32 1 0 (jumps over) awidthshow currentpoint "
    "0 0 moveto { pop pop 5 0 rmoveto } (AVATAR) kshow currentpoint ";

struct FontCase {
    const char* pfb;
};

class ShowPeer : public GraphicsKernel, public ::testing::WithParamInterface<FontCase> {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        pfb = type1_test::FindFont(GetParam().pfb);
        if (pfb.empty() || !GS_Available() || type1_test::Capture("command -v t1ascii").empty())
            GTEST_SKIP() << "no font, gs or t1ascii";
        ASSERT_TRUE(DefineFont(pfb)) << LastErrorName();
        pfa = Scratch(std::string(GetParam().pfb) + ".pfa");
        type1_test::Capture("t1ascii '" + pfb + "' > '" + pfa + "'");
        font_name = type1_test::FontName(type1_test::ClearText(pfb));
        PS_ocount = 0;
    }
    std::vector<double> Ours(const char* program) {
        PS_ocount = 0;
        EXPECT_EQ(RunPS((std::string("[10 0 0 10 0 0] setmatrix TF setfont ") + program).c_str()), 0) << LastErrorName();
        return StackNumbers();
    }
    std::vector<double> Theirs(const char* program) {
        std::string text = "(" + pfa + ") run /TF /" + font_name + " findfont 1000 scalefont def TF setfont " +
                           program + " count array astore { = } forall";
        return GS_Numbers(GS_Run(text));
    }
    std::string pfb, pfa, font_name;
};

TEST_P(ShowPeer, EveryGlyphWidthAndBoxAgreeWithGhostscript) {
    std::vector<double> ours = Ours(PER_GLYPH), theirs = Theirs(PER_GLYPH);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), 6u * 50);
    for (size_t i = 0; i < ours.size(); i += 6)
        for (size_t k = 1; k < 6; ++k)
            EXPECT_NEAR(ours[i + k], theirs[i + k], 0.5) << "code " << ours[i] << " value " << k;
}

TEST_P(ShowPeer, SpacingOperatorsAgreeWithGhostscript) {
    std::vector<double> ours = Ours(SENTENCE), theirs = Theirs(SENTENCE);
    ASSERT_EQ(ours.size(), 8u);
    ASSERT_EQ(theirs.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(ours[i], theirs[i], 0.5) << i;
}

INSTANTIATE_TEST_SUITE_P(TeXLive, ShowPeer,
                         ::testing::Values(FontCase{"cmr10.pfb"}, FontCase{"cmmi10.pfb"}, FontCase{"utmr8a.pfb"},
                                           FontCase{"bchr8a.pfb"}),
                         [](const auto& info) {
                             std::string n = info.param.pfb;
                             return n.substr(0, n.find('.'));
                         });

// cmr10 taken apart by t1disasm, given three hostile or unusual glyphs
// and put together again by t1asm: a subroutine that calls itself, 200
// pushes, and an accented character made by seac. Each ends cleanly.
class AssembledType1 : public GraphicsKernel {};

TEST_F(AssembledType1, HostileGlyphsEndCleanly) {
    std::string pfb = type1_test::FindFont("cmr10.pfb");
    if (pfb.empty() || type1_test::Capture("command -v t1asm").empty() ||
        type1_test::Capture("command -v t1disasm").empty())
        GTEST_SKIP() << "no cmr10, t1asm or t1disasm";
    std::string listing = type1_test::Capture("t1disasm '" + pfb + "'");
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = listing.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        listing.replace(at, from.size(), to);
    };
    replace("/Subrs 102 array", "/Subrs 103 array");
    replace("dup 101 {", "dup 102 {\n\t102 callsubr\n\treturn\n\t} NP\ndup 101 {");
    std::string pushes = "\t0 500 hsbw\n\t0 0 rmoveto 100 0 rlineto 0 100 rlineto\n\t";
    for (int i = 0; i < 200; ++i) pushes += "1 ";
    replace("/A {", "/selfcall {\n\t0 500 hsbw\n\t0 0 rmoveto 100 0 rlineto 0 100 rlineto\n\t102 callsubr\n"
                    "\tendchar\n\t} |-\n/pushes {\n" + pushes + "\n\tendchar\n\t} |-\n"
                    "/accented {\n\t32 750 hsbw\n\t250 250 0 65 194 seac\n\t} |-\n/A {");
    std::ofstream(Scratch("hostile.txt")) << listing;
    type1_test::Capture("t1asm -b '" + Scratch("hostile.txt") + "' '" + Scratch("hostile.pfb") + "'");
    ASSERT_TRUE(DefineFont(Scratch("hostile.pfb"))) << LastErrorName();
    PS_ocount = 0;
    UseRecorder();
    ASSERT_EQ(RunPS("TF setfont 0 0 moveto /selfcall glyphshow /pushes glyphshow /accented glyphshow currentpoint"), 0)
        << LastErrorName();
    EXPECT_EQ(Stack(), "1750 0");
    EXPECT_TRUE(MessagesContain("subroutines nest too deep"));
    EXPECT_TRUE(MessagesContain("more than 128 operands"));
    int fills = 0;
    for (auto& line : RecordingDriver_Log()) fills += line.rfind("Fill", 0) == 0;
    EXPECT_EQ(fills, 3);
}

// DejaVuSans as a Type 42 font made by ttftotype42, run by this
// interpreter; its Latin-1 letters with accents are composite glyphs.
// Advances are compared with ghostscript; boxes with fontTools' glyf
// boxes, because ghostscript draws Type 42 outlines about 0.8% small
// (exclam's top at 723.03 where the glyph says 1493/2048 em).
class Type42ShowPeer : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        if (!GS_Available() || type1_test::Capture("command -v ttftotype42").empty() || access(TTF, R_OK) != 0 ||
            type1_test::Capture("/usr/bin/python3 -c 'import fontTools' && echo ok").find("ok") == std::string::npos)
            GTEST_SKIP() << "no gs, ttftotype42, fontTools or DejaVuSans";
        t42 = Scratch("DejaVuSans.t42");
        type1_test::Capture(std::string("ttftotype42 ") + TTF + " '" + t42 + "'");
        // definefont belongs to the prolog; this one does what the font
        // file needs of it and keeps the font as /TF.
        std::string program =
            "/definefont { dup 0 1 3 -1 roll makefontID 1 index /FID 3 -1 roll put exch pop dup /TF exch def } def "
            "(" + t42 + ") run TF /FontMatrix [1000 0 0 1000 0 0] put "
            "TF /FID 0 1 TF makefontID put";
        ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
        PS_ocount = 0;
    }
    static constexpr const char* TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string t42;
};

// fontTools' box of each encoded glyph with an outline, at 1000 units:
// "code llx lly urx ury".
const char* const GLYF_BOXES = R"PY(
import re, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font['glyf']
scale = 1000.0 / font['head'].unitsPerEm
for line in open(sys.argv[2], errors='replace'):
    m = re.match(r'dup (\d+) /(\S+) put', line)
    if not m or m.group(2) not in glyf.keys(): continue
    g = glyf[m.group(2)]
    g.recalcBounds(glyf)
    if g.numberOfContours == 0: continue
    print(m.group(1), g.xMin * scale, g.yMin * scale, g.xMax * scale, g.yMax * scale)
)PY";

TEST_F(Type42ShowPeer, EveryEncodedGlyphAgreesWithFontToolsAndGhostscript) {
    PS_ocount = 0;
    ASSERT_EQ(RunPS((std::string("[10 0 0 10 0 0] setmatrix TF setfont ") + PER_GLYPH).c_str()), 0)
        << LastErrorName();
    std::vector<double> ours = StackNumbers();
    std::vector<double> theirs = GS_Numbers(GS_Run("(" + t42 + ") run /TF /DejaVuSans findfont 1000 scalefont def "
                                                   "TF setfont " + PER_GLYPH + " count array astore { = } forall"));
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), 6u * 150);
    std::map<int, std::vector<double>> by_code;
    for (size_t i = 0; i < ours.size(); i += 6) {
        EXPECT_NEAR(ours[i + 1], theirs[i + 1], 0.5) << "width of code " << ours[i];
        by_code[static_cast<int>(ours[i])] = std::vector<double>(ours.begin() + static_cast<long>(i) + 2,
                                                                 ours.begin() + static_cast<long>(i) + 6);
    }
    std::string script = Scratch("glyf_boxes.py");
    std::ofstream(script) << GLYF_BOXES;
    std::istringstream boxes(type1_test::Capture("/usr/bin/python3 '" + script + "' " + TTF + " '" + t42 + "'"));
    int code = 0, compared = 0;
    double box[4];
    while (boxes >> code >> box[0] >> box[1] >> box[2] >> box[3]) {
        ASSERT_TRUE(by_code.count(code)) << code;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(by_code[code][static_cast<size_t>(k)], box[k], 0.5) << code << " " << k;
        ++compared;
    }
    EXPECT_GT(compared, 150);
}

}  // namespace
