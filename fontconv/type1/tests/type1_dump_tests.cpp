// The Type 1 font program writer: the clear part, the forms of Encoding,
// Subrs and CharStrings, strings, and the eexec part.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>

#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "fontconv/type1/type1_dump.h"
#include "ps/composite.h"
#include "ps/filters/eexec.h"

using namespace type1_tests;

namespace {

FontSource DumpFont() {
    FontSource f;
    f.subrs = {"return", "return"};
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    // The lengths expected in the tests follow from these listings. A takes 12 bytes: 4 up to hsbw
    // (600 needs two), 3 up to rmoveto, 3 up to rlineto, and one each for closepath and endchar.
    // With the 4 leading bytes that makes 16. In the same way .notdef is 5 + 4 = 9 and a lone
    // return 1 + 4 = 5.
    f.glyphs["A"] = "20 600 hsbw 10 20 rmoveto 100 0 rlineto closepath endchar";
    f.glyphs["B"] = "20 600 hsbw 10 20 rmoveto 0 100 rlineto closepath endchar";
    f.encoding = {{65, "A"}, {66, "B"}};
    return f;
}

class Dump : public Type1Test {
protected:
    // The font program written for the used codes (no eexec), or with eexec
    // its private part deciphered; *clear gets the clear part's length.
    std::string Write(PSDict* font, std::initializer_list<int> codes, bool eexec = false, int32_t* clear = nullptr) {
        // The order matters: Fill takes in the font, MarkUsed decides what is kept, and Dump_Font
        // then writes according to those marks.
        FontSubset_Fill(&subset_, font);
        uint8_t used[256] = {};
        for (int c : codes) used[c] = 1;
        UsedCodes table{used, nullptr};
        FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_ANALYSE, false);
        std::string path = ScratchPath("dump.pfa");
        int index = -1;
        EXPECT_EQ(PS_file(path.c_str(), "wb", &index), 0);
        int32_t length = Dump_Font(&subset_, PS_dictobject(font), PS_fileptr(index), eexec);
        if (clear) *clear = length;
        // The writer goes on writing into its stream after the font.
        EXPECT_EQ(PS_write(PS_fileptr(index), "%%EOF", 5), 0);
        // The file is closed before it is read back, so that output still held in the stream's
        // buffer is in it.
        PS_closefile(index);
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!eexec) return text;
        std::string head = text.substr(0, length);
        EXPECT_EQ(text.substr(text.size() - 5), "%%EOF");
        // The closing %%EOF was written after the font and is not enciphered, so its 5 bytes are
        // cut off before deciphering. The leading bytes of the eexec part stay in the returned
        // text.
        std::vector<uint8_t> tail(text.begin() + length, text.end() - 5);
        pellix::ps::eexec_decrypt_in_place(tail, pellix::ps::kEexecKey);
        return head + std::string(tail.begin(), tail.end());
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Dump, ClearPartThenPrivateAndOnlyTheUsedGlyphs) {
    std::string text = Write(MakeFont(DumpFont()), {65});
    // The first line names the font, as font tools expect.
    EXPECT_EQ(text.rfind("%!FontType1-1.0: TestFont\r", 0), 0u);
    EXPECT_TRUE(Contains(text, "/FontName /TestFont def\r"));
    EXPECT_TRUE(Contains(text, "/FontMatrix [0.001 0 0 0.001 0 0] def\r"));
    // The loop fills all 256 slots with .notdef, after which only used codes are written. Code 66
    // is encoded in the source font but not used, so it has no line here.
    EXPECT_TRUE(Contains(text, "/Encoding 256 array\r0 1 255 {1 index exch /.notdef put} for\rdup 65 /A put\rreadonly def\r"));
    EXPECT_TRUE(Contains(text, "currentdict end\rdup /Private "));
    EXPECT_TRUE(Contains(text, "/RD {string currentfile exch readstring pop} def\r"));
    // Every subroutine is written, used or not; the Private dictionary
    // stays open for the CharStrings.
    EXPECT_TRUE(Contains(text, "/Subrs 2 array\rdup 0 5 RD "));
    EXPECT_TRUE(Contains(text, "\r2 index /CharStrings 3 dict dup begin\r"));
    EXPECT_TRUE(Contains(text, "/A  16 RD "));
    EXPECT_TRUE(Contains(text, "/.notdef  9 RD "));
    // The blank after the name matters: without it the search would also hit /BlueValues.
    EXPECT_FALSE(Contains(text, "/B "));
    EXPECT_TRUE(Contains(text, " ND\rend\rend\rreadonly put\rnoaccess put\rdup /FontName get exch definefont pop\r"));
    EXPECT_FALSE(Contains(text, "eexec"));
}

TEST_F(Dump, EncodingWithoutUsedSlotsIsStandardEncoding) {
    PSDict* font = MakeFont(DumpFont());
    FontSubset_Fill(&subset_, font);
    uint8_t used[256] = {};
    // The code gets its glyph from a name table, so no Encoding slot is marked and the writer
    // falls back to naming StandardEncoding. Write() passes no name table, which is why the steps
    // are spelled out here.
    used[1] = 1;
    int32_t names[256];
    std::fill(names, names + 256, -1);
    names[1] = NameId("B");
    UsedCodes table{used, names};
    FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_ANALYSE, false);
    std::string path = ScratchPath("std.pfa");
    int index = -1;
    ASSERT_EQ(PS_file(path.c_str(), "wb", &index), 0);
    Dump_Font(&subset_, PS_dictobject(font), PS_fileptr(index), false);
    PS_closefile(index);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Contains(text, "/Encoding StandardEncoding def\r"));
    EXPECT_TRUE(Contains(text, "/B  16 RD "));
}

TEST_F(Dump, DefaultProcedureNamesWithoutRD) {
    FontSource f = DumpFont();
    // Private then has no RD, ND or NP, and the writer uses the names -|, |- and | in their
    // places: -| before the bytes, | after a subroutine and |- after a glyph.
    f.rd_procs = false;
    std::string text = Write(MakeFont(f), {65});
    EXPECT_TRUE(Contains(text, "/Subrs 2 array\rdup 0 5 -| "));
    EXPECT_TRUE(Contains(text, " |\rdup 1 5 -| "));
    EXPECT_TRUE(Contains(text, "/A  16 -| "));
    EXPECT_TRUE(Contains(text, " |-\rend"));
}

TEST_F(Dump, StringsKeepBackslashesAndEscapeParenthesesAndNewlines) {
    PSDict* font = MakeFont(DumpFont());
    PSObject notice = PS_newstring(10);
    // Ten bytes, among them a backslash, both parentheses, a newline and a carriage return. The
    // parentheses gain a backslash and the newline becomes the two characters \n, while the
    // backslash and the carriage return go out unchanged.
    std::memcpy(notice.value.string, "a\\b(c)\nd\re", 10);
    PS_def(font, NameId("Notice"), notice);
    std::string text = Write(font, {65});
    EXPECT_TRUE(Contains(text, "/Notice (a\\b\\(c\\)\\nd\re)  def\r"));
}

TEST_F(Dump, PrivateWithoutSubrsIsClosedAtOnce) {
    PSDict* font = MakeFont(DumpFont());
    PSDict* priv = FontSubset_Lookup(font, "Private")->value.dict;
    // Without Subrs nothing needs the Private dictionary to stay open, so its end must come before
    // CharStrings begins.
    PS_undef(priv, NameId("Subrs"));
    std::string text = Write(font, {65});
    // The second form accepts any entry as the last one before end, so the test does not depend on
    // the order in which the dictionary is walked.
    EXPECT_TRUE(Contains(text, "/lenIV 4 def\rend\r2 index /CharStrings") ||
                Contains(text, " def\rend\r2 index /CharStrings"));
    EXPECT_FALSE(Contains(text, "/Subrs"));
}

TEST_F(Dump, EexecPartDeciphersToThePrivateDictionary) {
    int32_t clear = 0;
    std::string text = Write(MakeFont(DumpFont()), {65}, true, &clear);
    ASSERT_GT(clear, 0);
    // "currentfile eexec" and its newline are 18 characters, so the clear part must end exactly
    // there and the enciphered bytes start right after the newline.
    EXPECT_EQ(text.substr(clear - 18, 18), "currentfile eexec\n");
    // The first four deciphered bytes are the lead that a reader of eexec data throws away; the
    // program proper starts at "dup".
    EXPECT_EQ(text.substr(clear, 17), "JUY!dup /Private ");
    EXPECT_TRUE(Contains(text, "definefont pop\rmark currentfile closefile\r"));
}

TEST_F(Dump, StrangeObjectsAreReportedAndLeftOut) {
    PSDict* font = MakeFont(DumpFont());
    // A mark has no written form in a font program. The key still goes out with nothing for its
    // value, which accounts for the two blanks in the expected "/Odd  def".
    PS_def(font, NameId("Odd"), PS_make_mark());
    std::string text = Write(font, {65});
    EXPECT_TRUE(gtest_graphics::MessagesContain("Strange object inside font2"));
    EXPECT_TRUE(Contains(text, "/Odd  def\r"));
}

}  // namespace
