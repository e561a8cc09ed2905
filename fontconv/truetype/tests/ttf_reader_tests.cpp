// The font file readers on small fonts made for one behaviour each.
#include <gtest/gtest.h>

#include <random>

#include "fontconv/truetype/ttf_reader.h"
#include "fontconv/truetype/ttf_write.h"
#include "ps/tests/kernel_fixture.h"
#include "ps/vm.h"
#include "support/font_files.h"
#include "support/test_fonts.h"

using namespace ttftest;

namespace {

// Makes small fonts from a TestFontSpec, runs ttf_load, ttf_loadmetrics or ttf_info on them and
// checks the results and the messages printed. Some tests change the spec to reach one path
// through a reader, such as the source of glyph names or the kind of cmap; others patch, cut or
// damage the bytes of a finished font before reading it. In the default font, glyph g has index g
// and width 500 + 100 * g, which is where most expected numbers come from. Message captures are
// created before the reader call they watch. The fixture's helpers turn absent or wrongly typed
// dictionary entries into marker values, so a test can check absence with a plain comparison.
class TtfReader : public pstest::Kernel {
protected:
    static PSKey Name(const char* text) { return PS_intern(text, 1); }
    // The integer value under key, or -1 when absent.
    static int32_t Value(PSDict* dict, PSKey key) {
        PSObject* o = PS_lookup(dict, key);
        return o && PS_typeof(*o) == PS_INTEGER ? o->value.integer : -1;
    }
    static std::string Text(PSDict* dict, const char* key) {
        PSObject* o = PS_lookup(dict, Name(key));
        if (!o || PS_typeof(*o) != PS_STRING) return "<none>";
        // The length is passed along because these strings may contain zero bytes, as UTF-16 names
        // do.
        return std::string(o->value.string, o->length);
    }
    // A 256-element encoding with names at the given codes, /.notdef elsewhere.
    static PSObject Encoding(std::initializer_list<std::pair<int, const char*>> names) {
        PSObject array = PS_newarray(256);
        // The elements are filled first, so the given names replace /.notdef in the loop after it.
        for (int i = 0; i < 256; ++i) array.value.array[i] = PS_make_name(int32_t(Name(".notdef")), false);
        for (auto [code, name] : names) array.value.array[code] = PS_make_name(int32_t(Name(name)), false);
        return array;
    }
};

// One post table format and the keys it should lead to. named holds glyphs found by name and coded
// those found by integer character code; entries is the full size of the dictionary, which also
// exposes unwanted keys.
struct PostCase {
    const char* label;
    uint32_t format;
    std::vector<std::pair<const char*, int32_t>> named;  // name -> width
    std::vector<std::pair<int32_t, int32_t>> coded;       // code -> width
    int32_t entries;
    const char* message;  // expected among the messages, or empty
};

TEST_F(TtfReader, GlyphKeysComeFromPostElseFromTheCmap) {
    const PostCase cases[] = {
        {"2.0", 0x00020000, {{".notdef", 500}, {"A", 600}, {"Bee", 700}, {"Cee", 800}, {"space", 900}}, {}, 5, ""},
        {"1.0", 0x00010000, {{".notdef", 500}, {".null", 600}, {"nonmarkingreturn", 700}, {"space", 800}, {"exclam", 900}}, {}, 5, ""},
        {"2.5", 0x00025000, {{".notdef", 500}, {"A", 600}, {"B", 700}, {"C", 800}, {"space", 900}}, {}, 5, ""},
        // Glyph 1 has code 65, so it is not named .null; glyph 4 no code reaches.
        {"3.0", 0x00030000, {{".notdef", 500}}, {{0x41, 600}, {0x42, 700}, {0x43, 800}}, 4, "unmapped 1 glyphs."},
        {"none", 0, {{".notdef", 500}}, {{0x41, 600}, {0x42, 700}, {0x43, 800}}, 4, "none.ttf) unmapped 1 glyphs."},
        {"bad", 0x00040000, {{".notdef", 500}}, {{0x41, 600}}, 4, "ERROR: wrong format of post table."},
    };
    for (const PostCase& c : cases) {
        TestFontSpec spec;
        // Formats 1.0, 2.0 and 2.5 give a name to each of the five glyphs. In the other cases the
        // keys come from the cmap: .notdef keeps its name, three glyphs go by code and glyph 4
        // gets no key, which leaves four entries.
        spec.postFormat = c.format;
        std::string path = MakeTestFont(spec, std::string(c.label) + ".ttf");
        pstest::MessageCapture messages;
        PSDict* dict = ttf_loadmetrics(path.c_str(), nullptr, true);
        ASSERT_NE(dict, nullptr) << c.label;
        EXPECT_EQ(dict->length, c.entries) << c.label;
        for (auto [name, width] : c.named) EXPECT_EQ(Value(dict, Name(name)), width) << c.label << " " << name;
        // Character codes are integer keys, which are made with PS_intkey and not interned like
        // names.
        for (auto [code, width] : c.coded) EXPECT_EQ(Value(dict, PS_intkey(code)), width) << c.label << " " << code;
        if (*c.message) {
            EXPECT_TRUE(messages.contains(c.message)) << c.label;
        }
        // Format 3.0 prints two messages, the warning and the unmapped count, but a case holds
        // one; the warning is checked here.
        if (c.format == 0x00030000) {
            EXPECT_TRUE(messages.contains("WARNING: Unsupported format of post table.3.0 - load_post"));
        }
    }
}

TEST_F(TtfReader, GlyphIndicesInsteadOfWidthsAndTheLastAdvanceRepeats) {
    TestFontSpec spec;
    // Just glyphs 0 and 1 have an advance of their own, 500 and 600; glyphs 2 to 4 take the last
    // one, 600. The indices are not affected.
    spec.numberOfHMetrics = 2;
    std::string path = MakeTestFont(spec, "short-hmtx.ttf");
    PSDict* widths = ttf_loadmetrics(path.c_str(), nullptr, true);
    PSDict* indices = ttf_loadmetrics(path.c_str(), nullptr, false);
    ASSERT_TRUE(widths && indices);
    const char* names[] = {".notdef", "A", "Bee", "Cee", "space"};
    const int32_t expectedWidths[] = {500, 600, 600, 600, 600};
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(Value(widths, Name(names[g])), expectedWidths[g]) << names[g];
        EXPECT_EQ(Value(indices, Name(names[g])), g) << names[g];
    }
}

TEST_F(TtfReader, PlainEncodingNamesOnlyTheSymbolArea) {
    TestFontSpec spec;
    spec.postFormat = 0x00030000;
    spec.cmapEncoding = 0;  // a symbol font: (3,0) alone is accepted
    // In a symbol font the low byte of the code selects the encoding entry: U+F041 reads element
    // 0x41, alpha.
    spec.codes = {{0xF041, 1}, {0xF042, 2}, {0x0043, 3}};
    std::string path = MakeTestFont(spec, "symbol.ttf");
    PSObject encoding = Encoding({{0x41, "alpha"}, {0x42, "beta"}, {0x43, "gamma"}});
    pstest::MessageCapture messages;
    PSDict* dict = ttf_loadmetrics(path.c_str(), &encoding, false);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(Value(dict, Name("alpha")), 1);
    EXPECT_EQ(Value(dict, Name("beta")), 2);
    EXPECT_EQ(Value(dict, Name("gamma")), -1);  // U+0043 lies outside U+F000-U+F0FF
    EXPECT_EQ(Value(dict, Name(".notdef")), 0);
    // The two are glyph 3, whose code gives no name here, and glyph 4, which has no code.
    EXPECT_TRUE(messages.contains("unmapped 2 glyphs."));
}

TEST_F(TtfReader, TwoLevelEncodingNamesByRowElseUniNames) {
    TestFontSpec spec;
    spec.postFormat = 0;
    spec.codes = {{0x41, 1}, {0x0142, 2}, {0x2019, 3}};
    std::string path = MakeTestFont(spec, "unicode.ttf");
    PSObject encoding = PS_newarray(256);
    PSObject row0 = Encoding({{0x41, "A"}});
    PSObject row1 = Encoding({{0x42, "lslash"}});
    // The high byte picks the row and the low byte the name in it: U+0142 is element 0x42 of row
    // 1, lslash. U+2019 would need row 0x20, which is not set, so its name is formed from the
    // code.
    encoding.value.array[0] = row0;
    encoding.value.array[1] = row1;
    PSDict* dict = ttf_loadmetrics(path.c_str(), &encoding, false);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(Value(dict, Name("A")), 1);
    EXPECT_EQ(Value(dict, Name("lslash")), 2);
    EXPECT_EQ(Value(dict, Name("uni2019")), 3);
}

TEST_F(TtfReader, TwoCodesOfOneGlyphKeepTheFirstKey) {
    TestFontSpec spec;
    spec.postFormat = 0;
    // Codes are taken in ascending order, so 0x41 claims glyph 1 and 0x61 comes too late. The
    // message gives the codes in decimal, 65 and 97.
    spec.codes = {{0x41, 1}, {0x61, 1}};
    std::string path = MakeTestFont(spec, "shared.ttf");
    pstest::MessageCapture messages;
    PSDict* dict = ttf_loadmetrics(path.c_str(), nullptr, false);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(Value(dict, PS_intkey(0x41)), 1);
    EXPECT_EQ(Value(dict, PS_intkey(0x61)), -1);
    EXPECT_TRUE(messages.contains("Already assigned glyph 65[1] -> needs 97"));
}

// Every segment of this table claims codes 0-0xFFFE: walked once, not
// once per segment (thousands of times 65535 codes).
TEST_F(TtfReader, OverlappingCmapSegmentsAreWalkedOnce) {
    TestFontSpec spec;
    spec.postFormat = 0;
    spec.codes.clear();
    // Pairing code 1 with glyph 1 gives the first segment a delta of 0. Once it is stretched down
    // to code 0, code n leads to glyph n, which the check at the end relies on.
    for (uint16_t code = 1; code <= 4000; ++code) spec.codes.push_back({code, 1});
    std::vector<uint8_t> bytes = ReadBytes(MakeTestFont(spec, "overlap.ttf"));
    size_t cmap = 0;
    // The table count is at offset 4 and the 16-byte entries start at 12; within an entry the tag
    // comes first and the table's offset is at 8.
    for (size_t entry = 12; entry < 12 + 16 * U16(bytes, 4); entry += 16)
        if (std::string(bytes.begin() + long(entry), bytes.begin() + long(entry) + 4) == "cmap") cmap = U32(bytes, entry + 8);
    ASSERT_NE(cmap, 0u);
    size_t sub = cmap + 12, segments = U16(bytes, sub + 6) / 2;
    // The loop stops one short, so the closing 0xFFFF segment stays as the format needs it.
    for (size_t i = 0; i + 1 < segments; ++i) {
        // End codes start 14 bytes into the subtable, and the start codes follow them after two
        // padding bytes.
        size_t end = sub + 14 + 2 * i, start = sub + 14 + 2 * segments + 2 + 2 * i;
        bytes[end] = 0xFF, bytes[end + 1] = 0xFE;
        bytes[start] = 0, bytes[start + 1] = 0;
    }
    std::string path = TempPath("overlap-patched.ttf");
    // The directory checksum of cmap is not renewed after the patch, so the reader has to get as
    // far as the segments without it.
    WriteBytes(path, bytes);
    pstest::MessageCapture messages;
    PSDict* dict = ttf_loadmetrics(path.c_str(), nullptr, false);
    ASSERT_NE(dict, nullptr);
    // The first segment (idDelta 0) maps codes 0-4 to glyphs 0-4.
    for (int32_t code = 0; code < 5; ++code) EXPECT_EQ(Value(dict, PS_intkey(code)), code);
    EXPECT_TRUE(messages.contains("WARNING: CMAP segments out of order, overlapping ones are ignored"));
}

TEST_F(TtfReader, BackslashesInThePathAreFolderSeparators) {
    std::string path = MakeTestFont(TestFontSpec(), "backslash.ttf");
    // Each slash is replaced, including the leading one, so the font is found just when the reader
    // turns them back.
    std::string windows = path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    PSDict* info = ttf_info(windows.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Value(info, Name("numGlyphs")), 5);
}

TEST_F(TtfReader, MacintoshOnlyCmapIsRefused) {
    TestFontSpec spec;
    // Without names from post, the metrics reader depends on a cmap it accepts; the info reader
    // needs one as well and likewise returns null.
    spec.postFormat = 0;
    spec.cmapPlatform = 1, spec.cmapEncoding = 0;
    std::string path = MakeTestFont(spec, "mac-cmap.ttf");
    pstest::MessageCapture messages;
    EXPECT_EQ(ttf_loadmetrics(path.c_str(), nullptr, true), nullptr);
    EXPECT_TRUE(messages.contains("ERROR: There is no CMAP Table for PaltformID =3, EncodingID = 1"));
    EXPECT_EQ(ttf_info(path.c_str()), nullptr);
    EXPECT_TRUE(messages.contains("ERROR: There is no CMAP Table for PaltformID =3, EncodingID = 1/0"));
}

TEST_F(TtfReader, InfoDescribesTheFont) {
    std::string path = MakeTestFont(TestFontSpec(), "info.ttf");
    PSDict* info = ttf_info(path.c_str());
    ASSERT_NE(info, nullptr);
    const std::pair<const char*, int32_t> numbers[] = {{"numGlyphs", 5}, {"unitsPerEm", 2048}, {"macStyle", 1},
                                                        {"WeightClass", 700}, {"WidthClass", 5}, {"fsType", 8},
                                                        {"fsSelection", 0x20}};
    for (auto [key, value] : numbers) EXPECT_EQ(Value(info, Name(key)), value) << key;
    // The length is given because the text starts with a zero byte and a plain literal would end
    // there. Five letters of big-endian UTF-16 make 10 bytes.
    EXPECT_EQ(Text(info, "Family"), std::string("\0T\0e\0s\0t\0a", 10));
    EXPECT_EQ(Text(info, "FontName"), std::string("\0T\0e\0s\0t\0a\0-\0B\0o\0l\0d", 20));
    // The escapes are octal: \10 to \13 are 8 to 11, so the ten bytes count from 2 to 11.
    EXPECT_EQ(Text(info, "Panose"), std::string("\2\3\4\5\6\7\10\11\12\13", 10));
    // Two big-endian 32-bit words, 0x80000001 and 2, stored one after the other.
    EXPECT_EQ(Text(info, "CodePageRange"), std::string("\x80\0\0\1\0\0\0\2", 8));
    EXPECT_EQ(Text(info, "UnicodeRange").substr(0, 4), std::string("\1\2\3\4", 4));
    PSObject* cmap = PS_lookup(info, Name("CMap"));
    ASSERT_TRUE(cmap && PS_typeof(*cmap) == PS_ARRAY && cmap->length == 256);
    const PSObject& row0 = cmap->value.array[0];
    ASSERT_EQ(PS_typeof(row0), PS_UNICODESTRING);
    EXPECT_EQ(row0.value.unicode[0x42], 2);
    // No code of the font has high byte 1, so that element stays null and gets no row of zeros.
    EXPECT_EQ(PS_typeof(cmap->value.array[1]), PS_NULL);
    PSObject* post = PS_lookup(info, Name("Post"));
    ASSERT_TRUE(post && post->length == 5);
    // Post elements carry the key of a name, so they compare with an interned name directly.
    EXPECT_EQ(PSKey(post->value.array[2].value.word), Name("Bee"));
}

// The name strings are taken from Windows records alone. Their absence leaves those keys out but
// does not make the reader fail, and numbers such as numGlyphs are still there.
TEST_F(TtfReader, InfoWithoutWindowsNamesHasNoNameStrings) {
    TestFontSpec spec;
    spec.nameRecordsWindows = false;
    std::string path = MakeTestFont(spec, "mac-names.ttf");
    PSDict* info = ttf_info(path.c_str());
    ASSERT_NE(info, nullptr);
    for (const char* key : {"Copyright", "Family", "Style", "FullName", "FontName"})
        EXPECT_EQ(Text(info, key), "<none>") << key;
    EXPECT_EQ(Value(info, Name("numGlyphs")), 5);
}

TEST_F(TtfReader, LoadedFontIsWrittenBackByteForByte) {
    std::string path = MakeTestFont(TestFontSpec(), "roundtrip.ttf");
    TTFFont* font = ttf_load(path.c_str());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->tableCount, 8);
    // The loader must fill this slot as well as the table list, because the writer looks for head
    // when it adjusts the file checksum.
    ASSERT_NE(font->slots[TTF_SLOT_HEAD], nullptr);
    std::string again = TempPath("roundtrip-again.ttf");
    EXPECT_EQ(WriteFont(font, again), 0);
    TTF_FreeFont(font);
    // Equality covers the directory, padding, checksums and the adjustment in head, so the writer
    // has to arrive at the same values as the source file.
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
}

TEST_F(TtfReader, MissingFileGivesNoneWithTheFileName) {
    pstest::MessageCapture messages;
    const char* path = "/nonexistent/font.ttf";
    EXPECT_EQ(ttf_load(path), nullptr);
    EXPECT_EQ(ttf_loadmetrics(path, nullptr, true), nullptr);
    EXPECT_EQ(ttf_info(path), nullptr);
    EXPECT_TRUE(messages.contains("ERROR: ttf_load Can't open file `/nonexistent/font.ttf"));
    EXPECT_TRUE(messages.contains("ERROR: Can't open file: /nonexistent/font.ttf"));
}

TEST_F(TtfReader, CutFilesGiveUnexpectedEOFAndNoResult) {
    std::vector<uint8_t> whole = ReadBytes(MakeTestFont(TestFontSpec(), "whole.ttf"));
    // The cuts fall before and inside the 12-byte header, right after it, after three directory
    // entries (12 + 3 * 16 = 60), midway and one byte before the end. Even the last must be
    // refused by each reader.
    for (size_t length : {size_t(0), size_t(6), size_t(12), size_t(60), whole.size() / 2, whole.size() - 1}) {
        std::string path = TempPath("cut.ttf");
        WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
        // A new capture for each length keeps a message from an earlier cut from satisfying the
        // check.
        pstest::MessageCapture messages;
        EXPECT_EQ(ttf_load(path.c_str()), nullptr) << length;
        EXPECT_EQ(ttf_info(path.c_str()), nullptr) << length;
        EXPECT_EQ(ttf_loadmetrics(path.c_str(), nullptr, true), nullptr) << length;
        EXPECT_TRUE(messages.contains("TTF-Load-ERROR: Unexpected EOF")) << length;
    }
}

TEST_F(TtfReader, MoreTablesThanTheRecordHoldsAreRefused) {
    std::vector<uint8_t> bytes = ReadBytes(MakeTestFont(TestFontSpec(), "many.ttf"));
    // The table count is a big-endian word at offset 4; 33 is one more than a font record keeps.
    // The directory itself is unchanged, so the message shows that the count was the reason for
    // refusing.
    bytes[4] = 0, bytes[5] = 33;
    std::string path = TempPath("many-tables.ttf");
    WriteBytes(path, bytes);
    pstest::MessageCapture messages;
    EXPECT_EQ(ttf_load(path.c_str()), nullptr);
    EXPECT_TRUE(messages.contains("33 tables, at most 32 are kept"));
}

// Damaged fonts: every reader either answers or refuses, never reads
// outside the file (the sanitizer build watches).
TEST_F(TtfReader, DamagedFontsNeverCrash) {
    std::vector<uint8_t> whole = ReadBytes(MakeTestFont(TestFontSpec(), "damage.ttf"));
    // The fixed seed repeats the same damage in each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    std::string path = TempPath("damaged.ttf");
    pstest::MessageCapture quiet;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = whole;
        // Eight bytes anywhere in the file are overwritten, and each round starts from the intact
        // copy so that damage does not pile up.
        for (int k = 0; k < 8; ++k) bytes[random() % bytes.size()] = uint8_t(random());
        WriteBytes(path, bytes);
        // The results are not compared, because damage may fall on bytes that matter or on ones
        // that do not; getting through the three calls is the test. A loaded font belongs to the
        // caller and is freed at once.
        TTF_FreeFont(ttf_load(path.c_str()));
        ttf_info(path.c_str());
        // Even rounds ask for widths and odd ones for indices, so both modes meet damaged input.
        ttf_loadmetrics(path.c_str(), nullptr, round % 2 == 0);
    }
}

}  // namespace
