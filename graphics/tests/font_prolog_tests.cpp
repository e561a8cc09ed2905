// The font procedures of texmf/fonts/fonts.ps on the native makefontID and
// setfont: definefont, findfont from FontDirectory, makefont and
// scalefont, undefinefont, selectfont, their errors, and a Type 1 font
// whose enciphered part is read from the running text up to its trailer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/tests/graphics_kernel.h"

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
        ASSERT_EQ(RunPS("(" PELLIX_TEXMF_DIR "/fonts/fonts.ps) run"), 0) << LastErrorName();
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
// four zero bytes, as hexadecimal lines of 64 digits.
std::string EexecHex(const std::string& plain) {
    std::string bytes(4, '\0');
    bytes += plain;
    uint16_t r = 55665;
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<uint8_t>(static_cast<uint8_t>(bytes[i]) ^ (r >> 8));
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
        std::snprintf(digits, sizeof digits, "%02X", c);
        hex += digits;
        if (i % 32 == 31) hex += '\n';
    }
    return hex + '\n';
}

// A Type 1 font in the form dvips embeds one: a square glyph "A" of width
// 500 in clear charstrings (lenIV -1), the enciphered part ended by the
// usual 512 zeros and cleartomark, then more text of the program.
std::string DocumentWithType1Font() {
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
    std::string zeros;
    for (int i = 0; i < 8; ++i) zeros += std::string(64, '0') + '\n';
    return "12 dict begin /FontName /TestSquare def /FontType 1 def /PaintType 0 def "
           "/FontMatrix [0.001 0 0 0.001 0 0] readonly def /FontBBox {0 0 500 700} readonly def "
           "/Encoding StandardEncoding def currentdict end\ncurrentfile eexec\n" +
           EexecHex(plain) + zeros + "cleartomark\n/after true def\n";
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

}  // namespace
