// Type 1 fonts made for one behaviour each, converted and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fontconv/convert/convert_naming.h"
#include "fontconv/convert/convert_to_ttf.h"
#include "fontconv/convert/tests/convert_kernel.h"
#include "fontconv/convert/tests/font_tables.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/stream.h"
#include "ps/vm.h"

using namespace converttest;

namespace {

// hsbw gives the side bearing 50 and the advance 600, and the outline starts at x = 50. The box is
// therefore x 50 to 550, y 0 to 700, the source of the 600 and 50 expected in hmtx.
const std::string kSquare = "50 600 hsbw 0 0 rmoveto 500 0 rlineto 0 700 rlineto -500 0 rlineto closepath endchar";
// The box is x 100 to 200, y 200 to 300, in an advance of 300.
const std::string kDot = "100 300 hsbw 0 200 rmoveto 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath endchar";

// The base font that many tests change in one place. Its encoding holds the cases glyph selection
// must sort out: A under two codes, "missing" encoded without a charstring, and "unused" with a
// charstring but no code. Glyph indices expected elsewhere (A 1, B 2, periodcentered 3) follow
// from these codes, so a change here moves them.
FontSpec TestFont() {
    FontSpec f;
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["A"] = kSquare;
    f.glyphs["B"] = "20 500 hsbw 0 0 rmoveto 400 0 rlineto 0 720 rlineto closepath endchar";
    f.glyphs["periodcentered"] = kDot;
    f.glyphs["unused"] = kDot;
    f.encoding = {{65, "A"}, {66, "B"}, {67, "A"}, {0xB7, "periodcentered"}, {68, "missing"}};
    return f;
}

// Calls Convert_to_TTF directly instead of through the PostScript operator, so a test sees the
// returned error code. path_ names the file of the latest Convert call only; a test must read its
// tables before converting again under the same name.
class Conversion : public ConvertKernel {
protected:
    // The flavour is not a parameter: the extension of file decides it, .otf giving OpenType and
    // .ttf TrueType.
    int32_t Convert(PSDict* font, const PSObject& encoding, const std::string& file, int symbol = 0,
                    TTFConvertStyle style = {"Test Font", 400, 0}) {
        path_ = ScratchPath(file);
        int index = -1;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns int32_t.
        EXPECT_EQ(PS_file(path_.c_str(), "wb", &index), 0);
        int32_t result = Convert_to_TTF(font, encoding, PS_fileptr(index), symbol, style);
        // Closed on failure as well as success, and before the caller opens path_, so the tests
        // read the finished file.
        PS_closefile(index);
        return result;
    }
    // Builds a new font dictionary on each call. Tests that alter the dictionary itself, or
    // convert one font twice, make it with MakeFont and use the other overload.
    int32_t Convert(const FontSpec& spec, const std::string& file, int symbol = 0,
                    TTFConvertStyle style = {"Test Font", 400, 0}) {
        return Convert(MakeFont(spec), MakeEncoding(spec.encoding), file, symbol, style);
    }
    std::string path_;
};

// When the full name starts with the family, the rest of it is the style and weight and italic are
// ignored: "Times Bold" at weight 400 is Bold, and "Times" alone at 700 italic is Regular.
// Otherwise the style is built from the numbers, Bold from 500 up and Italic for a nonzero italic,
// and is added to the family name, except that Regular is left off. White space before the style
// is skipped in the style but kept in the full name.
TEST(StyleNames, FollowTheFamilyNameOrTheWeightAndSlant) {
    const struct {
        const char* family;
        const char* fullName;
        int weight, italic;
        const char* style;
        const char* full;
    } cases[] = {
        {"Times", "Times", 700, 1, "Regular", "Times"},
        {"Times", "Times Bold", 400, 0, "Bold", "Times Bold"},
        {"Times", "Times\t Semibold", 400, 0, "Semibold", "Times\t Semibold"},
        {"Times", "Nimbus Roman", 700, 1, "Bold Italic", "Times Bold Italic"},
        {"Times", "Nimbus Roman", 500, 0, "Bold", "Times Bold"},
        {"Times", "Nimbus Roman", 499, 0, "Regular", "Times"},
        {"Times", "Nimbus Roman", 400, 3, "Italic", "Times Italic"},
    };
    for (const auto& c : cases) {
        ConvertNames names = Convert_StyleNames(c.family, c.fullName, c.weight, c.italic);
        EXPECT_EQ(names.style, c.style) << c.fullName << " " << c.weight;
        EXPECT_EQ(names.fullName, c.full) << c.fullName << " " << c.weight;
    }
}

TEST(OutputFlavour, OpenTypeOnlyForAnOtfExtensionInAnyCase) {
    const struct {
        const char* name;
        bool openType;
    } cases[] = {{"/tmp/a.otf", true}, {"/tmp/a.OTF", true}, {"a.Otf", true}, {"/tmp/a.ttf", false},
                 {"/tmp/font", false}, {"/tmp/x.otf/font", false}, {"/tmp/a.otf.ttf", false}};
    for (const auto& c : cases) EXPECT_EQ(Convert_IsOpenTypeName(c.name), c.openType) << c.name;
}

TEST_F(Conversion, TrueTypeGlyphsFollowTheEncodingAndShareRepeatedNames) {
    ASSERT_EQ(Convert(TestFont(), "shared.ttf"), 0);
    FontTables t(path_);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.version(), 0x00010000u);
    // The made-up .notdef, then each encoded name once in code order; the
    // name absent from CharStrings and the unencoded glyph get none.
    EXPECT_EQ(t.postNames(), (std::vector<std::string>{".notdef", "A", "B", "periodcentered"}));
    EXPECT_EQ(t.u16("maxp", 4), 4u);
    // One hmtx record per glyph, with no shortened tail. This is what lets the tests find the
    // advance of glyph n at offset 4 * n and its side bearing two bytes later.
    EXPECT_EQ(t.u16("hhea", 34), 4u);
    // A lookup with [] on this map gives 0 for a code that is absent, so an expected 0 means
    // "absent or .notdef". Where absence itself matters the tests use count().
    std::map<uint32_t, uint32_t> cmap = t.cmap();
    EXPECT_EQ(cmap[65], 1u);
    EXPECT_EQ(cmap[67], 1u);
    EXPECT_EQ(cmap[66], 2u);
    EXPECT_EQ(cmap[68], 0u);
    EXPECT_EQ(cmap[0xB7], 3u);
    EXPECT_EQ(cmap[0x2219], 3u);  // the middle dot as Windows asks for it
    EXPECT_EQ(t.u16("head", 18), 1000u);  // unitsPerEm from 1 / 0.001 + 0.1
    EXPECT_EQ(t.u16("head", 50), 1u);     // long loca offsets
    EXPECT_EQ(t.u32("head", 20), 0u);     // created: high word 0
    // The creation time is a constant and not the clock; otherwise this value could not hold from
    // one run to the next.
    EXPECT_EQ(t.u32("head", 24), 0xBB636C66u);
    // Advances: .notdef 700, A 600 with the side bearing 50.
    EXPECT_EQ(t.u16("hmtx", 0), 700u);
    // Glyph 1 is A, so its record starts at byte 4: the advance there, the side bearing at 6.
    EXPECT_EQ(t.u16("hmtx", 4), 600u);
    EXPECT_EQ(t.u16("hmtx", 6), 50u);
    for (const char* tag : {"prep", "glyf", "loca", "OS/2", "name"}) EXPECT_TRUE(t.has(tag)) << tag;
    // Validators refuse empty tables and tags the format does not define:
    // no fpgm, no init, and no cvt for glyphs without hints.
    for (const char* tag : {"fpgm", "init", "cvt "}) EXPECT_FALSE(t.has(tag)) << tag;
    // TrueType output has OS/2 version 1, which ends before sxHeight and sCapHeight; only the
    // OpenType output, with version 2, is checked for them.
    EXPECT_EQ(t.u16("OS/2", 0), 1u);
}

// Glyphs whose extremes are known: x and H give the heights, "wide" the
// widest advance and the rightmost ink, "over" ink past its advance.
FontSpec MetricsFont() {
    FontSpec f;
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["x"] = "20 528 hsbw 0 0 rmoveto 480 0 rlineto 0 431 rlineto closepath endchar";
    // The outline starts at (-30, -40) and rises 723, so the box is x -30 to 670, y -40 to 683. H
    // thus sets the smallest left side bearing and the cap height of 683, which is its top and not
    // its full extent.
    f.glyphs["H"] = "-30 750 hsbw 0 -40 rmoveto 700 0 rlineto 0 723 rlineto closepath endchar";
    f.glyphs["wide"] = "0 1200 hsbw 0 0 rmoveto 1150 0 rlineto 0 100 rlineto closepath endchar";
    // Charstring integers cannot express a fraction, so div makes the advance 285.4. The ink runs
    // from 100 to 350, past that advance.
    f.glyphs["over"] = "100 2569 9 div hsbw 0 0 rmoveto 250 0 rlineto 0 100 rlineto closepath endchar";
    f.glyphs["space"] = "0 333 hsbw endchar";
    f.encoding = {{'x', "x"}, {'H', "H"}, {'w', "wide"}, {'o', "over"}, {' ', "space"}};
    return f;
}

TEST_F(Conversion, FontMetricsComeFromTheGlyphsAndFontInfo) {
    PSDict* font = MakeFont(MetricsFont());
    // The position is the centre of the stroke and post wants its top: -100 + 40 / 2 = -80.
    PS_def(SubDict(font, "FontInfo"), PS_intern("UnderlinePosition", 1), PS_make_int(-100));
    PS_def(SubDict(font, "FontInfo"), PS_intern("UnderlineThickness", 1), PS_make_int(40));
    for (const char* file : {"metrics.ttf", "metrics.otf"}) {
        const bool otf = std::strstr(file, ".otf") != nullptr;
        ASSERT_EQ(Convert(font, MakeEncoding(MetricsFont().encoding), file), 0) << file;
        FontTables t(path_);
        ASSERT_TRUE(t.ok()) << file;
        // Ascender and descender span the font box, as OS/2's values do.
        EXPECT_EQ(int16_t(t.u16("hhea", 4)), int16_t(t.u16("head", 42))) << file;
        EXPECT_EQ(int16_t(t.u16("hhea", 6)), int16_t(t.u16("head", 38))) << file;
        // H reaches down to -40, so the font box, and the descender taken from it, must go at
        // least that far.
        EXPECT_LE(int16_t(t.u16("hhea", 6)), -40) << file;
        EXPECT_EQ(t.u16("hhea", 8), 0u) << file;
        EXPECT_EQ(t.u16("hhea", 10), 1200u) << file;             // advanceWidthMax
        EXPECT_EQ(int16_t(t.u16("hhea", 12)), -30) << file;      // minLeftSideBearing: H
        // The other inked glyphs leave positive room: x 528 - 500 = 28, H 750 - 670 = 80, wide
        // 1200 - 1150 = 50. Only "over" gives a negative value.
        EXPECT_EQ(int16_t(t.u16("hhea", 14)), -65) << file;      // minRightSideBearing: 285 - 350
        EXPECT_EQ(int16_t(t.u16("hhea", 16)), 1150) << file;     // xMaxExtent: wide
        // post: the top of the underline, -100 being the centre of its stroke.
        EXPECT_EQ(int16_t(t.u16("post", 8)), -80) << file;
        EXPECT_EQ(t.u16("post", 10), 40u) << file;
        // The checks below count on the font's own .notdef of width 250 and on OS/2 version 2,
        // which hold for the OpenType file; the TrueType file gets a made-up .notdef of width 700.
        if (!otf) continue;
        // 2569 / 9 = 285.4 rounds to 285; glyph order .notdef, then the
        // CharStrings entries.
        const std::vector<uint32_t> advances = {t.u16("hmtx", 0), t.u16("hmtx", 4), t.u16("hmtx", 8),
                                                t.u16("hmtx", 12), t.u16("hmtx", 16), t.u16("hmtx", 20)};
        // Searched for in any place, because the test does not fix the order in which the
        // CharStrings entries come. The sum of all six advances is 3346, and 3346 / 6 = 557.7
        // rounds to the 558 expected next.
        EXPECT_NE(std::find(advances.begin(), advances.end(), 285u), advances.end());
        // The mean of the non-zero advances: 250 528 750 1200 285 333.
        EXPECT_EQ(t.u16("OS/2", 2), 558u);
        // The heights are the tops of the outlines of x and H: 0 + 431 and -40 + 723.
        EXPECT_EQ(t.u16("OS/2", 86), 431u);  // sxHeight
        EXPECT_EQ(t.u16("OS/2", 88), 683u);  // sCapHeight
    }
}

// A font's numbers are its own: advances and CFF outlines past what
// 16-bit tables hold (and what their sums and differences in an int hold)
// come out at the nearest value the tables take. TrueType outlines that
// far out would be written wrapped round: that font is refused.
TEST_F(Conversion, MetricsPastTheTablesRangeAreHeldAtItsEnds) {
    FontSpec f;
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    // Each coordinate still fits an int (2147483000 + 10), but the distance from this glyph to
    // "back" near -2147483647 does not. Arithmetic across the two glyphs must therefore be done
    // wider or limited first.
    f.glyphs["far"] = "0 2147483647 hsbw 2147483000 2147483000 rmoveto 10 0 rlineto 0 10 rlineto closepath endchar";
    f.glyphs["back"] = "0 -2147483647 hsbw -2147483647 -2147483647 rmoveto 10 0 rlineto closepath endchar";
    f.encoding = {{'f', "far"}, {'b', "back"}};
    PSDict* font = MakeFont(f);
    ASSERT_EQ(Convert(font, MakeEncoding(f.encoding), "far.otf"), 0);
    FontTables t(path_);
    ASSERT_TRUE(t.ok());
    // Held at the end of the signed 16-bit range, although the field itself is unsigned.
    EXPECT_EQ(t.u16("hhea", 10), 32767u);  // advanceWidthMax
    // The same dictionary was just accepted as OpenType, so the refusal comes from the flavour
    // alone.
    EXPECT_EQ(Convert(font, MakeEncoding(f.encoding), "far.ttf"), PSE_invalidfont);
    EXPECT_TRUE(MessagesContain("Convert to TTF ERROR: Inconsistent font: a glyph's outline reaches past TrueType's "
                                "coordinates"));
}

// A font of no glyph but .notdef (none of its encoded names has an
// outline) gives no font in either flavour.
TEST_F(Conversion, AFontOfNoGlyphButNotdefIsRefused) {
    FontSpec f;
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    // The code for A names a glyph without a charstring, so the encoding is not empty and yet
    // selects nothing.
    f.encoding = {{'A', "A"}};
    PSDict* font = MakeFont(f);
    for (const char* file : {"empty.ttf", "empty.otf"}) {
        EXPECT_EQ(Convert(font, MakeEncoding(f.encoding), file), PSE_invalidfont) << file;
        EXPECT_TRUE(MessagesContain("Convert to TTF ERROR: Inconsistent font: it has no glyph but .notdef")) << file;
    }
}

// Bold starts at 500. In macStyle bold is 1 and italic 2; in fsSelection bold is 0x20 and italic
// 0x01, with 0x40 only when neither is set. Weight 700 with italic gives 1 + 2 = 3 and 0x20 + 0x01
// = 0x21.
TEST_F(Conversion, WeightAndItalicSetTheStyleBits) {
    const struct {
        int weight, italic;
        uint32_t macStyle, fsSelection;
    } cases[] = {{499, 0, 0, 0x40}, {500, 0, 1, 0x20}, {400, 1, 2, 0x01}, {700, 1, 3, 0x21}};
    for (const auto& c : cases) {
        ASSERT_EQ(Convert(TestFont(), "style.ttf", 0, {"Test Font", c.weight, c.italic}), 0);
        FontTables t(path_);
        EXPECT_EQ(t.u16("head", 44), c.macStyle) << c.weight;
        EXPECT_EQ(t.u16("OS/2", 62), c.fsSelection) << c.weight;
        EXPECT_EQ(t.u16("OS/2", 4), uint32_t(c.weight));
        EXPECT_EQ(t.u32("post", 4), uint32_t(c.italic));  // italicAngle as given
    }
}

TEST_F(Conversion, NamesCarryTheIdentifierStyleAndFullName) {
    FontSpec f = TestFont();
    // A full name that does not begin with "Family" makes the style come from the weight: 700
    // gives Bold and "Family Bold".
    f.fullName = "Something Else";
    ASSERT_EQ(Convert(f, "names.ttf", 0, {"Family", 700, 0}), 0);
    FontTables t(path_);
    EXPECT_EQ(t.name(1, 0), "Test notice");
    EXPECT_EQ(t.name(1, 1), "Family");
    EXPECT_EQ(t.name(1, 2), "Bold");
    // Without a UniqueID the identifier is a prefix and the FontName; with one, as at the end of
    // this test, it is the number alone.
    EXPECT_EQ(t.name(1, 3), "Pellix:TestFont");
    EXPECT_EQ(t.name(1, 4), "Family Bold");
    EXPECT_EQ(t.name(1, 5), "001.002");
    EXPECT_EQ(t.name(1, 6), "TestFont");
    EXPECT_EQ(t.name(1, 7), "Unknown");
    // Platform 3 stores two bytes a character, high byte first. The length 12 must be given, since
    // the text begins with a zero byte and would otherwise be taken as empty.
    EXPECT_EQ(t.name(3, 1), std::string("\0F\0a\0m\0i\0l\0y", 12));
    EXPECT_TRUE(MessagesContain("FullName=Family Bold"));

    f.uniqueID = 5000123;
    ASSERT_EQ(Convert(f, "unique.ttf"), 0);
    EXPECT_EQ(FontTables(path_).name(1, 3), "5000123");
}

// With the symbol flag each code moves up by 0xF000, so 0x41 becomes 0xF041 and the plain code is
// gone.
TEST_F(Conversion, SymbolFontLivesInThePrivateArea) {
    ASSERT_EQ(Convert(TestFont(), "symbol.ttf", 1), 0);
    FontTables t(path_);
    std::map<uint32_t, uint32_t> cmap = t.cmap();
    EXPECT_EQ(cmap[0xF041], 1u);
    EXPECT_EQ(cmap.count(0x41), 0u);
    // The limits are those of the whole symbol range and not of the glyphs present: the lowest
    // code here is 0xF041 and the highest 0xF0B7.
    EXPECT_EQ(t.u16("OS/2", 64), 0xF020u);
    EXPECT_EQ(t.u16("OS/2", 66), 0xF0FFu);
    EXPECT_EQ(t.u32("OS/2", 78), 0x80000000u);
}

// When the elements of the encoding are arrays, the outer index is the high byte of the character
// and the inner one the low byte: row 0x04, element 0x10 is U+0410.
TEST_F(Conversion, TwoLevelEncodingMapsHighByteRows) {
    FontSpec f = TestFont();
    PSObject encoding = PS_newarray(256);
    // Rows without characters are null.
    for (uint32_t i = 0; i < 256; ++i) encoding.value.array[i] = PS_make_null();
    encoding.value.array[0x04] = MakeEncoding({{0x10, "A"}, {0x11, "B"}});
    encoding.value.array[0x20] = MakeEncoding({{0x22, "B"}, {0x26, "periodcentered"}});
    ASSERT_EQ(Convert(MakeFont(f), encoding, "twolevel.ttf"), 0);
    FontTables t(path_);
    std::map<uint32_t, uint32_t> cmap = t.cmap();
    EXPECT_EQ(cmap[0x0410], 1u);
    EXPECT_EQ(cmap[0x0411], 2u);
    // A new pass converts its names again.
    EXPECT_EQ(cmap[0x2022], 3u);
    EXPECT_EQ(cmap[0x2026], 4u);
    // B appears twice because rows 0x04 and 0x20 each got their own copy, glyphs 2 and 3. Names
    // are shared within a row but not between these two.
    EXPECT_EQ(t.postNames(), (std::vector<std::string>{".notdef", "A", "B", "B", "periodcentered"}));
}

TEST_F(Conversion, InconsistentFontsAreRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* dict;  // "" the font itself
        const char* key;
        const char* reason;
    } cases[] = {
        {"", "CharStrings", "No CharStrings"}, {"", "Private", "No Private"},
        {"", "FontMatrix", "No FontMatrix"},   {"Private", "Subrs", "No Subrs"},
        {"", "FontName", "No FontName"},       {"", "FontInfo", "No FontInfo"},
        {"FontInfo", "FullName", "No FontInfo/FullName"},
    };
    for (const auto& c : cases) {
        // A new font for each case, since the entry removed would otherwise be missing in the
        // later cases too and hide their reasons.
        PSDict* font = MakeFont(TestFont());
        Remove(*c.dict ? SubDict(font, c.dict) : font, c.key);
        EXPECT_EQ(Convert(font, MakeEncoding({{65, "A"}}), "broken.ttf"), PSE_invalidfont) << c.key;
        EXPECT_TRUE(MessagesContain(std::string("Convert to TTF ERROR: Inconsistent font: ") + c.reason)) << c.key;
        // The stream was opened before the conversion, so the file exists; it must have no bytes,
        // which means the checks come before the first write.
        EXPECT_TRUE(ReadFile(path_).empty()) << c.key;
    }
}

// Builds a PostScript array from values of mixed types, which the malformed cases need.
PSObject Array(std::initializer_list<PSObject> elements) {
    PSObject a = PS_newarray(uint32_t(elements.size()));
    uint32_t i = 0;
    for (const PSObject& e : elements) a.value.array[i++] = e;
    return a;
}

TEST_F(Conversion, MalformedValuesAreRefusedWithTheirReason) {
    // A string and a name serve as the values of the wrong type. Used in place of the array and as
    // an element inside it, they reach two different checks with different messages.
    const PSObject text = PS_newstring(4);
    const PSObject name = PS_make_name(PS_intern("x", 1), false);
    const struct {
        const char* dict;
        const char* key;
        PSObject value;
        const char* reason;
    } cases[] = {
        {"", "FontMatrix", PS_make_int(5), "Invalid FontMatrix"},
        {"Private", "BlueValues", text, "Invalid BlueValues type"},
        {"Private", "BlueValues", Array({PS_make_int(0), name}), "Invalid type in BlueValues array"},
        {"Private", "OtherBlues", PS_make_int(3), "Invalid OtherBlues type"},
        {"Private", "OtherBlues", Array({PS_make_int(-250), text}), "Invalid type in OtherBlues array"},
    };
    for (const auto& c : cases) {
        PSDict* font = MakeFont(TestFont());
        // Replaces one value in an otherwise good font, so the reason reported can only come from
        // that value.
        PS_def(*c.dict ? SubDict(font, c.dict) : font, PS_intern(c.key, 1), c.value);
        EXPECT_EQ(Convert(font, MakeEncoding({{65, "A"}}), "malformed.ttf"), PSE_invalidfont) << c.reason;
        EXPECT_TRUE(MessagesContain(c.reason)) << c.reason;
        EXPECT_TRUE(ReadFile(path_).empty()) << c.reason;
    }
}

// Unlike a malformed BlueValues or OtherBlues, a BlueFuzz that is not an integer does not stop the
// conversion.
TEST_F(Conversion, NonIntegerBlueFuzzIsWarnedAboutAndTheFontConverted) {
    PSDict* font = MakeFont(TestFont());
    PS_def(SubDict(font, "Private"), PS_intern("BlueFuzz", 1), PS_make_real(0.5f));
    EXPECT_EQ(Convert(font, MakeEncoding({{65, "A"}}), "fuzz.ttf"), 0);
    EXPECT_TRUE(MessagesContain("WARNING: Invalid BlueFuzz type in the font"));
}

TEST_F(Conversion, DamagedGlyphsStillGiveAReadableFontInBothFlavours) {
    FontSpec f = TestFont();
    // Puts 50 numbers before rlineto, more than the 24 operands a Type 1 stack holds, so the
    // interpreter must cope with the overflow.
    f.glyphs["B"] = "0 500 hsbw 7 callsubr 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 "
                    "28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 rlineto endchar";
    f.glyphs["periodcentered"] = "0 300 hsbw 0 0 0 200 201 seac";  // parts that are not in the font
    // FontSpec describes charstrings as text, so the raw bytes below have to be put into the
    // finished dictionary.
    PSDict* font = MakeFont(f);
    // A charstring of garbage, and one cut after its first byte.
    PSObject garbage = PS_newstring(64);
    // A fixed formula, so the garbage is the same in each run and a failure can be repeated.
    for (uint32_t i = 0; i < 64; ++i) garbage.value.string[i] = char(i * 37 + 11);
    PSObject cut = PS_newstring(5);
    std::memset(cut.value.string, 255, 5);
    PSDict* charStrings = SubDict(font, "CharStrings");
    PS_def(charStrings, PS_intern("A", 1), garbage);
    // "unused" has no code, so it is the OpenType conversion, which carries every CharStrings
    // entry, that meets this one.
    PS_def(charStrings, PS_intern("unused", 1), cut);
    for (const char* file : {"damaged.ttf", "damaged.otf"}) {
        ASSERT_EQ(Convert(font, MakeEncoding(f.encoding), file), 0) << file;
        FontTables t(path_);
        EXPECT_TRUE(t.ok()) << file;
        // Damaged glyphs keep their places: .notdef and three encoded names make 4 in TrueType,
        // and "unused" makes 5 in OpenType.
        EXPECT_GT(t.u16("maxp", 4), 3u) << file;
    }
}

TEST_F(Conversion, OpenTypeCarriesEveryGlyphAsCffAndReachesThemByUnicode) {
    ASSERT_EQ(Convert(TestFont(), "small.otf"), 0);
    FontTables t(path_);
    ASSERT_TRUE(t.ok());
    // The four letters OTTO, which mark a font with CFF outlines.
    EXPECT_EQ(t.version(), 0x4F54544Fu);
    EXPECT_TRUE(t.has("CFF "));
    EXPECT_FALSE(t.has("glyf"));
    EXPECT_FALSE(t.has("prep"));
    EXPECT_EQ(t.u32("maxp", 0), 0x00005000u);
    // .notdef first, then every CharStrings entry.
    EXPECT_EQ(t.u16("maxp", 4), 5u);
    EXPECT_EQ(t.u16("head", 50), 0u);
    // Version 3 of post holds no glyph names, so the glyphs are checked through cmap from here on.
    EXPECT_EQ(t.u32("post", 0), 0x00030000u);
    EXPECT_EQ(t.u16("OS/2", 0), 2u);
    std::map<uint32_t, uint32_t> cmap = t.cmap();
    // The final segment maps U+FFFF to glyph 0, not to glyph 65535.
    EXPECT_EQ(cmap.count(0xFFFF) ? cmap[0xFFFF] : 0u, 0u);
    // Must be nonzero first: the comparisons below would also hold if both lookups gave 0.
    ASSERT_NE(cmap[0xF041], 0u);
    // 0x43 is the second code of A in the font's own encoding, and both codes reach one glyph.
    // That encoding appears in the private area even without the symbol flag.
    EXPECT_EQ(cmap[0xF043], cmap[0xF041]);
    EXPECT_EQ(cmap[0x41], cmap[0xF041]);          // A by its StandardEncoding code
    EXPECT_EQ(cmap[0x2219], cmap[0xF0B7]);        // periodcentered
    // StandardEncoding has bullet at 0xB7, a glyph this font lacks, so the plain code stays
    // unmapped although the font's own encoding uses it.
    EXPECT_EQ(cmap.count(0xB7), 0u);
    EXPECT_TRUE(MessagesContain("Convert_to_TTF: Generating OpenType (OTF) font file."));
}

}  // namespace
