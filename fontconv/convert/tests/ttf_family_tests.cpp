// The TrueType operators driven from PostScript: their operand checks,
// renaming and reading name tables, and the pool of installed fonts.
#include <gtest/gtest.h>

#include "fontconv/convert/tests/convert_kernel.h"
#include "fontconv/convert/tests/font_tables.h"
#include "fontconv/convert/ttf_family.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace converttest;

namespace {

// Two glyphs with outlines simple enough to predict: A starts at x 50 and draws a box 500 wide and
// 700 high with an advance of 600, while .notdef draws nothing itself. Only code 65 is encoded.
FontSpec SmallFont() {
    FontSpec f;
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["A"] = "50 600 hsbw 0 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath endchar";
    f.encoding = {{65, "A"}};
    return f;
}

// Prints the operand stack from bottom to top, so a result pushed later stands further right.
// Types without a case appear as their number between dashes, which keeps an unexpected object
// visible in a comparison.
std::string StackText() {
    std::string out;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        if (!out.empty()) out += ' ';
        switch (PS_typeof(o)) {
        case PS_INTEGER: out += std::to_string(o.value.integer); break;
        case PS_STRING: out += "(" + std::string(o.value.string, o.length) + ")"; break;
        case PS_BOOLEAN: out += o.value.word ? "true" : "false"; break;
        default: out += "-" + std::to_string(PS_typeof(o)) + "-";
        }
    }
    return out;
}

void WriteText(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // A fatal assertion leaves only this helper; the calling test runs on.
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

class Operators : public ConvertKernel {
protected:
    void SetUp() override {
        ConvertKernel::SetUp();
        // The test programs reach the font and its encoding by these names. Each SetUp makes a new
        // font, so a program may damage its own.
        PS_def(PS_userdict, PS_intern("testfont", 1), PS_dictobject(MakeFont(SmallFont())));
        PS_def(PS_userdict, PS_intern("testencoding", 1), MakeEncoding(SmallFont().encoding));
    }
    // Converts the small font through the operator into a file of the
    // test folder and returns its path.
    std::string ConvertSmallFont(const std::string& file, const std::string& family) {
        std::string path = ScratchPath(file);
        // The stream gets a name because it is needed twice, as an operand and for closefile,
        // which must run before the file is read back. EXPECT is used since a fatal assertion
        // cannot stand in a function that returns a value.
        EXPECT_EQ(RunPS("/out (" + path + ") (w) file def (" + family +
                        ") 400 0 0 testencoding out testfont converttoTTF out closefile"),
                  0);
        EXPECT_EQ(PS_ocount, 0);
        return path;
    }
};

TEST_F(Operators, ConvertToTTFRefusesBadOperandsAndKeepsThem) {
    const std::string out = "/out (" + ScratchPath("refused.ttf") + ") (w) file def ";
    // kept is the operand count expected after the failure: all seven stay, or six where the
    // family name was left out. A null message means that none is checked.
    const struct {
        const char* program;
        const char* error;
        int kept;
        const char* message;
    } cases[] = {
        {"(F) 400 0 1 testencoding out testfont", "rangecheck", 7, nullptr},
        {"(F) 400 0 0 3 array out testfont", "rangecheck", 7, nullptr},
        {"(F) (400) 0 0 testencoding out testfont", "typecheck", 7, nullptr},
        {"(F) 400 0 0 testencoding (out) testfont", "typecheck", 7, nullptr},
        {"400 0 0 testencoding out testfont", "stackunderflow", 6, nullptr},
        {"(F) 400 0 0 testencoding out testfont dup /FontType undef", "typecheck", 7, "Font Type is missed."},
        {"(F) 400 0 0 testencoding out testfont dup /FontType 3 put", "typecheck", 7, "Invalid font type."},
        {"(F) 400 0 0 testencoding out testfont dup /CharStrings undef", "invalidfont", 7,
         "Inconsistent font: No CharStrings"},
    };
    for (const auto& c : cases) {
        // Some programs remove or change entries of testfont, so each case starts with a fresh
        // one.
        SetUp();
        EXPECT_NE(RunPS(out + c.program + " converttoTTF"), 0) << c.program;
        EXPECT_EQ(LastErrorName(), c.error) << c.program;
        EXPECT_EQ(PS_ocount, c.kept) << c.program;
        if (c.message) {
            EXPECT_TRUE(MessagesContain(c.message)) << c.program;
        }
    }
}

// Family and full name (IDs 1 and 4) must change in the Macintosh records (platform 1) and in the
// Windows records (platform 3), each in its own byte form.
TEST_F(Operators, EditTTFRenamesFamilyAndFullNameInEachRecordsOwnForm) {
    std::string original = ConvertSmallFont("original.ttf", "Small");
    std::string renamed = ScratchPath("renamed.ttf");
    ASSERT_EQ(RunPS("/out (" + renamed + ") (w) file def (Pellix Renamed) out (" + original + ") editTTF out closefile"),
              0);
    FontTables t(renamed);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.name(1, 1), "Pellix Renamed");
    EXPECT_EQ(t.name(1, 4), "Pellix Renamed");
    // The 14 characters take 28 bytes as UTF-16; the length is passed because the literal starts
    // with a zero byte.
    EXPECT_EQ(t.name(3, 1), std::string("\0P\0e\0l\0l\0i\0x\0 \0R\0e\0n\0a\0m\0e\0d", 28));
    EXPECT_EQ(t.name(3, 4), t.name(3, 1));
    // Other records keep their strings.
    EXPECT_EQ(t.name(1, 6), "TestFont");
    EXPECT_EQ(t.name(3, 2), std::string("\0R\0e\0g\0u\0l\0a\0r", 14));
    // The file is whole again: tables and checksums were rewritten.
    EXPECT_EQ(t.u16("maxp", 4), 2u);
}

TEST_F(Operators, NameTableCopiesIntoTheBufferAsFarAsItReaches) {
    std::string path = ConvertSmallFont("names.ttf", "Small Family");
    // A 5-byte buffer gets only the start of the 12-byte family name, and an ID without a record
    // gives an empty string, not an error.
    const struct {
        int length, nameID;
        const char* result;
    } cases[] = {{40, 1, "(Small Family)"}, {5, 1, "(Small)"}, {40, 6, "(TestFont)"}, {40, 99, "()"}};
    for (const auto& c : cases) {
        PS_ocount = 0;
        ASSERT_EQ(RunPS(std::to_string(c.length) + " string " + std::to_string(c.nameID) + " (" + path +
                        ") ttfnametable"),
                  0);
        EXPECT_EQ(StackText(), c.result) << c.nameID;
    }
}

TEST_F(Operators, FontFileOperatorsRefuseMissingLongAndBrokenPaths) {
    std::string notFont = ScratchPath("notafont.ttf");
    WriteText(notFont, "not a font at all");
    // 300 characters exceed the 260-byte path limit, and the length is checked before the file is
    // looked up, so the error is rangecheck and not undefinedfilename.
    std::string longPath(300, 'x');
    const struct {
        std::string program;
        const char* error;
        int kept;
    } cases[] = {
        {"/out (" + ScratchPath("o.ttf") + ") (w) file def (N) out (/no/such/font.ttf) editTTF", "undefinedfilename", 3},
        {"/out (" + ScratchPath("o.ttf") + ") (w) file def (N) out (" + longPath + ") editTTF", "rangecheck", 3},
        {"/out (" + ScratchPath("o.ttf") + ") (w) file def (N) out (" + notFont + ") editTTF", "rangecheck", 3},
        {"10 string 1 (" + notFont + ") ttfnametable", "rangecheck", 3},
        {"(" + notFont + ") ttfinfo", "rangecheck", 1},
        {"(" + notFont + ") loadttfmetric", "rangecheck", 1},
        {"(" + notFont + ") 10 array loadttfglyphs", "rangecheck", 2},
        {"loadttfmetric", "stackunderflow", 0},
        {"5 loadttfmetric", "typecheck", 1},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_NE(RunPS(c.program), 0) << c.program;
        EXPECT_EQ(LastErrorName(), c.error) << c.program;
        EXPECT_EQ(PS_ocount, c.kept) << c.program;
    }
}

TEST_F(Operators, LoadTTFMetricGivesUnitsPerEmAndTheFontBox) {
    std::string path = ConvertSmallFont("metric.ttf", "Small");
    // The operator leaves dict, unitsPerEm and box. aload pop spreads the box into four numbers,
    // and the roll lifts the dict from below five values to the top, where get fetches the width
    // 600 of A.
    ASSERT_EQ(RunPS("(" + path + ") loadttfmetric aload pop 6 -1 roll /A get"), 0);
    // unitsPerEm, the box of .notdef (100..600) and A (50..550 x 0..700).
    EXPECT_EQ(StackText(), "1000 50 0 600 700 600");
}

TEST_F(Operators, PoolOfInstalledFontsStartsEmptyAndRefusesNonFonts) {
    ASSERT_EQ(RunPS("ClearResourcePool ResourcePool length"), 0);
    EXPECT_EQ(StackText(), "0");
    PS_ocount = 0;
    std::string notFont = ScratchPath("text.ttf");
    WriteText(notFont, "plain text");
    // A file that is no font is an ordinary false result, so RunPS succeeds; the 0 after it shows
    // that the pool did not grow.
    ASSERT_EQ(RunPS("(" + notFont + ") AddFontResource ResourcePool length"), 0);
    EXPECT_EQ(StackText(), "false 0");
    EXPECT_TRUE(MessagesContain(notFont + " AddFontResource -> "));
    PS_ocount = 0;
    ASSERT_EQ(RunPS("(" + notFont + ") RemoveFontResource"), 0);
    EXPECT_EQ(StackText(), "false");
}

TEST_F(Operators, TraceFlagsAndUnknownIds) {
    ASSERT_EQ(RunPS("1 TTFTrace"), 0);
    ConvertSmallFont("traced.ttf", "Small");
    EXPECT_TRUE(MessagesContain("MakeTTF: Add code 65 /A"));
    // The trace level is a global that would otherwise stay set for later tests.
    ASSERT_EQ(RunPS("0 TTFTrace"), 0);
    PSObject op = PS_make_null();
    // Ids run from 0 to 11, so 12 is the first past the end and reaches the default case.
    EXPECT_EQ(TTF_Dispatch(12, nullptr, &op), PSE_unregistered);
}

}  // namespace
