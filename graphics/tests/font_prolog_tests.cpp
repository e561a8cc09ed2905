// The font procedures of texmf/fonts/fonts.ps on the native makefontID and
// setfont: definefont, findfont from FontDirectory, makefont and
// scalefont, undefinefont, selectfont, their errors, and a Type 1 font
// whose enciphered part is read from the running text up to its trailer,
// and font files whose enciphered part is longer than the longest string.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/tests/charstring_test_asm.h"
#include "graphics/tests/graphics_kernel.h"
#include "build_paths.h"

using namespace gtest_graphics;

namespace {

// A Type 3 font with one square glyph of width 600 at code 65 ("A").
const char* const SQUARE_FONT =
    "/SquareFont 10 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def "
    "/FontBBox [0 0 500 500] def /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for "
    "Encoding 65 /A put /BuildChar { pop 600 0 0 0 500 500 setcachedevice 0 0 500 500 rectfill } def "
    "currentdict end def ";

class FontProlog : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        ASSERT_EQ(RunPS((std::string("(") + PELLIX_TEXMF_DIR + "/fonts/fonts.ps) run").c_str()), 0) << LastErrorName();
        ASSERT_EQ(RunPS(SQUARE_FONT), 0) << LastErrorName();
    }
    // Runs text and gives the stack it leaves, emptied afterwards.
    std::string StackAfter(const std::string& text) {
        EXPECT_EQ(RunPS(text.c_str()), 0) << text << ": " << LastErrorName();
        std::string stack = Stack();
        RunPS("clear");
        return stack;
    }
};

TEST_F(FontProlog, DefinefontMakesTheFontSelectableAndListsItByName) {
    EXPECT_EQ(StackAfter("/Sq SquareFont definefont dup /FID get type exch SquareFont eq"), "fonttype true");
    EXPECT_EQ(StackAfter("/Sq findfont SquareFont eq FontDirectory /Sq known"), "true true");
    // A string key is the name of the same text.
    EXPECT_EQ(StackAfter("(Sq2) SquareFont definefont pop /Sq2 findfont SquareFont eq"), "true");
    EXPECT_EQ(StackAfter("/Sq findfont 10 scalefont setfont (AA) stringwidth"), "12 0");
}

TEST_F(FontProlog, DefinefontErrorsLeaveTheDirectoryAlone) {
    const struct {
        const char* program;
        const char* error;
    } cases[] = {
        {"(x) definefont", "stackunderflow"},
        {"/K 5 definefont", "typecheck"},
        {"/K << /FontType 3 >> definefont", "invalidfont"},
        {"/K << /FontMatrix [1 0 0 1 0 0] >> definefont", "invalidfont"},
        {"/K << /FontType 3 /FontMatrix [1 0 0 1 0 0] >> definefont", "invalidfont"},  // no BuildChar
        {"/K << /FontType 1 /FontMatrix [1 0 0 1 0 0] /Encoding [] >> definefont", "invalidfont"},
    };
    for (const auto& c : cases) {
        RunPS("clear");
        EXPECT_NE(RunPS(c.program), 0) << c.program;
        EXPECT_EQ(LastErrorName(), c.error) << c.program;
        EXPECT_EQ(StackAfter("clear FontDirectory /K known"), "false") << c.program;
    }
}

TEST_F(FontProlog, ScalefontAndMakefontTransformACopy) {
    EXPECT_EQ(StackAfter("/Sq SquareFont definefont 20 scalefont /FontMatrix get aload pop"),
              "0.02 0 0 0.02 0 0");
    EXPECT_EQ(StackAfter("/Sq findfont /FontMatrix get aload pop"), "0.001 0 0 0.001 0 0");
    EXPECT_EQ(StackAfter("/Sq findfont [2 0 0 3 10 20] makefont /FontMatrix get aload pop"),
              "0.002 0 0 0.003 10 20");
    // The copy draws with the same record: widths follow the new matrix.
    EXPECT_EQ(StackAfter("/Sq findfont [10 0 0 10 0 0] makefont 2 scalefont setfont (A) stringwidth"), "12 0");
    EXPECT_EQ(StackAfter("/Sq findfont 20 scalefont /FID get /Sq findfont /FID get eq"), "true");
}

TEST_F(FontProlog, ScalefontAndMakefontErrors) {
    const struct {
        const char* program;
        const char* error;
    } cases[] = {
        {"10 scalefont", "stackunderflow"},
        {"/Sq findfont (x) scalefont", "typecheck"},
        {"5 10 scalefont", "typecheck"},
        {"/Sq findfont [1 0 0 1 0] makefont", "rangecheck"},
        {"/Sq findfont 5 makefont", "typecheck"},
        {"<< /FontMatrix [1 0 0 1 0 0] >> 2 scalefont", "invalidfont"},  // never defined: no FID
    };
    ASSERT_EQ(RunPS("/Sq SquareFont definefont pop"), 0);
    for (const auto& c : cases) {
        RunPS("clear");
        EXPECT_NE(RunPS(c.program), 0) << c.program;
        EXPECT_EQ(LastErrorName(), c.error) << c.program;
    }
    RunPS("clear");
}

TEST_F(FontProlog, UndefinefontAndSelectfont) {
    ASSERT_EQ(RunPS("/Sq SquareFont definefont pop"), 0);
    EXPECT_EQ(StackAfter("/Sq 30 selectfont currentfont /FontMatrix get 0 get (A) stringwidth pop"), "0.03 18");
    EXPECT_EQ(StackAfter("/Sq [10 0 0 20 0 0] selectfont currentfont /FontMatrix get 3 get"), "0.02");
    EXPECT_EQ(StackAfter("/Sq undefinefont FontDirectory /Sq known"), "false");
    EXPECT_NE(RunPS("undefinefont"), 0);
    EXPECT_EQ(LastErrorName(), "stackunderflow");
    RunPS("clear");
}

TEST_F(FontProlog, FontResourcesAreTheFontsOfFontDirectory) {
    EXPECT_EQ(StackAfter("/Sq SquareFont /Font defineresource SquareFont eq /Sq /Font findresource SquareFont eq"),
              "true true");
    EXPECT_EQ(StackAfter("/Sq /Font resourcestatus /NoSuchFont /Font resourcestatus"), "1 -1 true false");
    EXPECT_EQ(StackAfter("/Sr SquareFont definefont pop [ (S?) { dup length string copy } 20 string /Font "
                         "resourceforall ] length"),
              "2");
    EXPECT_EQ(StackAfter("/Sq /Font undefineresource FontDirectory /Sq known"), "false");
}

TEST_F(FontProlog, StandardEncodingsHaveTheirNames) {
    EXPECT_EQ(StackAfter("StandardEncoding length StandardEncoding 65 get StandardEncoding 39 get "
                         "ISOLatin1Encoding 39 get ISOLatin1Encoding 233 get StandardEncoding 0 get"),
              "256 /A /quoteright /quoteright /eacute /.notdef");
}

// Type 1 encryption (key 55665, the published constants) of text after
// four zero bytes.
std::string EexecBinary(const std::string& plain) {
    std::string bytes(4, '\0');
    bytes += plain;
    uint16_t r = 55665;
    for (char& byte : bytes) {
        const auto c = static_cast<uint8_t>(static_cast<uint8_t>(byte) ^ (r >> 8));
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
        byte = static_cast<char>(c);
    }
    return bytes;
}

// The same as hexadecimal lines of 64 digits.
std::string EexecHex(const std::string& plain) {
    const std::string bytes = EexecBinary(plain);
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(bytes[i]));
        hex += digits;
        if (i % 32 == 31) hex += '\n';
    }
    return hex + '\n';
}

// The clear text of a Type 1 font up to "eexec", and the trailer that
// follows its enciphered part.
std::string ClearText(const std::string& name) {
    return "12 dict begin /FontName /" + name + " def /FontType 1 def /PaintType 0 def "
           "/FontMatrix [0.001 0 0 0.001 0 0] readonly def /FontBBox {0 0 500 700} readonly def "
           "/Encoding StandardEncoding def currentdict end\ncurrentfile eexec\n";
}
std::string Trailer() {
    std::string zeros;
    for (int i = 0; i < 8; ++i) zeros += std::string(64, '0') + '\n';
    return zeros + "cleartomark\n";
}

// The enciphered program of a Type 1 font with a square glyph "A" of
// width 500 in clear charstrings (lenIV -1).
std::string SquareFontProgram() {
    const std::string notdef = {'\x8b', '\xf8', '\x88', '\x0d', '\x0e'};  // 0 500 hsbw endchar
    const std::string square = {'\x8b', '\xf8', '\x88', '\x0d',           // 0 500 hsbw
                                '\xef', '\x8b', '\x15',                   // 100 0 rmoveto
                                '\xf7', '\xc0', '\x8b', '\x05',           // 300 0 rlineto
                                '\x8b', '\xf9', '\x50', '\x05',           // 0 700 rlineto
                                '\xfb', '\xc0', '\x8b', '\x05',           // -300 0 rlineto
                                '\x09', '\x0e'};                          // closepath endchar
    const std::string plain =
        "dup /Private 8 dict dup begin\n"
        "/RD {string currentfile exch readstring pop} executeonly def\n"
        "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n"
        "/lenIV -1 def\n/Subrs 0 array ND\n"
        "2 index /CharStrings 2 dict dup begin\n"
        "/.notdef " + std::to_string(notdef.size()) + " RD " + notdef + " ND\n"
        "/A " + std::to_string(square.size()) + " RD " + square + " ND\n"
        "end\nend\nreadonly put\nnoaccess put\n"
        "dup /FontName get exch definefont pop\nmark currentfile closefile\n";
    return plain;
}

// The font in the form dvips embeds one: the enciphered part ended by the
// usual 512 zeros and cleartomark, then more text of the program.
std::string DocumentWithType1Font() {
    return ClearText("TestSquare") + EexecHex(SquareFontProgram()) + Trailer() + "/after true def\n";
}

TEST_F(FontProlog, EexecRunsTheEncipheredPartAndStopsAtItsTrailer) {
    ASSERT_EQ(RunPS("clear /after false def"), 0);
    ASSERT_EQ(RunPS(DocumentWithType1Font().c_str()), 0) << LastErrorName();
    EXPECT_EQ(StackAfter("count after"), "0 true");
    EXPECT_EQ(StackAfter("/TestSquare findfont 1000 scalefont setfont (A) stringwidth"), "500 0");
    EXPECT_EQ(StackAfter("/TestSquare findfont /Private get /lenIV get"), "-1");
    EXPECT_EQ(StackAfter("newpath 0 0 moveto /TestSquare findfont 1000 scalefont setfont (A) false charpath "
                         "flattenpath pathbbox"),
              "100 0 400 700");
}

// A font cut short inside its enciphered part, or followed by text that
// is no cipher at all, ends with an error and leaves the interpreter
// working.
TEST_F(FontProlog, BrokenEncipheredPartsEndWithAnError) {
    const std::string whole = DocumentWithType1Font();
    const std::string cut = whole.substr(0, whole.find("currentfile eexec\n") + 18 + 100);
    const std::string garbage =
        whole.substr(0, whole.find("currentfile eexec\n") + 18) + "not a cipher at all\ncleartomark\n";
    for (const std::string& text : {cut, garbage}) {
        RunPS("clear");
        EXPECT_NE(RunPS(text.c_str()), 0) << text;
        RunPS("clear");
        EXPECT_EQ(StackAfter("1 2 add"), "3");
    }
}

// The enciphered program of a Type 1 font as large as the largest that TeX
// distributions ship (cm-super's, TeX Gyre's): thousands of Subrs whose
// charstrings are enciphered without leading bytes (lenIV 0) and read
// through "-|", as in cm-super's fonts,
// so that the program is longer than the longest string. Glyph "A" draws
// the square of the last Subr, which comes out whole only when every byte
// before it was read as it should.
std::string LargeFontProgram() {
    using charstring_test::Assemble;
    const int count = 3000;
    std::string padding;
    for (int i = 0; i < 30; ++i) padding += "0 0 rmoveto ";
    const std::vector<uint8_t> filler = Assemble(padding + "return");
    const std::vector<uint8_t> square =
        Assemble("100 0 rmoveto 300 0 rlineto 0 700 rlineto -300 0 rlineto closepath return");
    auto binary = [](const std::vector<uint8_t>& plain) {
        const std::vector<uint8_t> bytes = charstring_test::Encrypt(plain, 0);
        return std::to_string(bytes.size()) + " -| " + std::string(bytes.begin(), bytes.end());
    };
    std::string text = "dup /Private 8 dict dup begin\n"
                       "/-| {string currentfile exch readstring pop} executeonly def\n"
                       "/|- {noaccess def} executeonly def\n/| {noaccess put} executeonly def\n"
                       "/lenIV 0 def\n/Subrs " + std::to_string(count) + " array\n";
    for (int i = 0; i < count; ++i)
        text += "dup " + std::to_string(i) + " " + binary(i + 1 < count ? filler : square) + " |\n";
    text += "|-\n2 index /CharStrings 2 dict dup begin\n/.notdef " + binary(Assemble("0 500 hsbw endchar")) +
            " |-\n/A " + binary(Assemble("0 500 hsbw " + std::to_string(count - 1) + " callsubr endchar")) +
            " |-\nend\nend\nreadonly put\nnoaccess put\n"
            "dup /FontName get exch definefont pop\nmark currentfile closefile\n";
    return text;
}

std::string PfbSegment(int type, const std::string& data) {
    std::string segment = {'\x80', static_cast<char>(type)};
    for (int shift = 0; shift < 32; shift += 8) segment += static_cast<char>((data.size() >> shift) & 0xFF);
    return segment + data;
}

// A file name of this process's own, in the test's own folder when it runs
// isolated.
std::string Scratch(const std::string& name) {
    const char* root = std::getenv("PELLIX_TEST_ROOT");
    std::string dir = root ? std::string(root) + "/" : std::string(::testing::TempDir());
    return dir + "font_prolog_" + std::to_string(getpid()) + "_" + name;
}

const char* const SQUARE_A = "newpath 0 0 moveto (A) false charpath flattenpath pathbbox";

TEST_F(FontProlog, FontFilesLongerThanTheLongestStringLoadWhole) {
    const std::string program = LargeFontProgram();
    const struct {
        const char* file;
        const char* font;
        std::string text;
    } cases[] = {
        {"large.pfb", "LargePFB",
         PfbSegment(1, ClearText("LargePFB")) + PfbSegment(2, EexecBinary(program)) + PfbSegment(1, Trailer()) +
             "\x80\x03"},
        {"large.pfa", "LargePFA", ClearText("LargePFA") + EexecHex(program) + Trailer()},
        {"binary.pfa", "LargeBinary", ClearText("LargeBinary") + EexecBinary(program) + Trailer()},
    };
    for (const auto& c : cases) {
        const std::string path = Scratch(c.file);
        std::ofstream(path, std::ios::binary) << c.text;
        // in global VM, as fonts read from files load
        EXPECT_EQ(StackAfter("true setglobal (" + path + ") .loadfontfile false setglobal "
                             "dup /FontName get exch 1000 scalefont setfont (A) stringwidth count"),
                  "/" + std::string(c.font) + " 500 0 3")
            << c.file;
        EXPECT_EQ(StackAfter(SQUARE_A), "100 0 400 700") << c.file;
        std::remove(path.c_str());
    }
}

TEST_F(FontProlog, LargeFontInTheRunningTextStopsAtItsTrailer) {
    ASSERT_EQ(RunPS("clear /after false def"), 0);
    const std::string text = ClearText("LargeInText") + EexecHex(LargeFontProgram()) + Trailer() + "/after true def\n";
    ASSERT_EQ(RunPS(text.c_str()), 0) << LastErrorName();
    EXPECT_EQ(StackAfter("count after"), "0 true");
    EXPECT_EQ(StackAfter("/LargeInText findfont 1000 scalefont setfont " + std::string(SQUARE_A)), "100 0 400 700");
}

// Font files test whether their font is loaded already ("save true" when
// it is, and "{restore} if" after the trailer); a file read again, more
// often than there are save levels, gives its font every time.
TEST_F(FontProlog, AFontFileReadAgainStillGivesItsFont) {
    const std::string path = Scratch("once.pfa");
    std::ofstream(path, std::ios::binary) << "FontDirectory /TestOnce known {save true} {false} ifelse\n" +
                                                 ClearText("TestOnce") + EexecHex(SquareFontProgram()) +
                                                 Trailer() + "{restore} if\n";
    for (int round = 1; round <= 20; ++round)
        EXPECT_EQ(StackAfter("(" + path + ") .loadfontfile dup /FontName get exch 1000 scalefont setfont "
                             "(A) stringwidth count"),
                  "/TestOnce 500 0 3")
            << "round " << round;
    std::remove(path.c_str());
}

// A font file asked for by two of its names (pdftex.map's "cmr10.pfb",
// findfont's "cmr10" at the end of a document, after the restore that
// took the font's name out of the directory) is read once: both names
// give the font the first read made.
TEST_F(FontProlog, AFontFileAskedForByTwoNamesIsReadOnce) {
    EXPECT_EQ(StackAfter("save (cmr10.pfb) 1 .tryfontfile pop exch restore (cmr10) 1 .tryfontfile pop "
                         "2 copy eq 3 1 roll /FontName get exch /FontName get"),
              "true /CMR10 /CMR10");
}

}  // namespace
