// The special keyword table, the colour stack and the argument readers of
// specials.
#include <gtest/gtest.h>

#include "dvi/dvi_color_stack.h"
#include "dvi/dvi_special_args.h"
#include "dvi/dvi_special_table.h"
#include "ps/safe_mode.h"
#include "message_capture.h"
#include "peer_support.h"

namespace {

TEST(SpecialTable, TextsReachTheirHandlerByKeywordOrPrefix)
{
    // The table is shared by the whole process, so it is put into its initial state before
    // anything is looked up.
    Init_Special_Table();
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"color push rgb 1 0 0", DVI_SPECIAL_COLOR},
        {"COLOR pop", DVI_SPECIAL_COLOR},
        {"background cmyk 0 0 1 0", DVI_SPECIAL_BACKGROUND},
        {"PSfile=\"fig.eps\" llx=0", DVI_SPECIAL_PSFILE},
        {"ps: gsave", DVI_SPECIAL_PS},
        {"ps::[begin] 0 0 moveto", DVI_SPECIAL_PS},
        {"\" newpath", DVI_SPECIAL_QUOTE},
        {"! /x 1 def", DVI_SPECIAL_LITERAL_HEADER},
        {"header=l3backend-dvips.pro", DVI_SPECIAL_HEADER},
        {"papersize=614pt,794pt", DVI_SPECIAL_PAPERSIZE},
        {"landscape", DVI_SPECIAL_LANDSCAPE},
        {"html:<a href=\"#x\">", DVI_SPECIAL_HTML},
        {"src:12chapter.tex", DVI_SPECIAL_SRC},
        {"om:lines=\"a\",3;", DVI_SPECIAL_OM},
        {"svg:<g/>", DVI_SPECIAL_SVG},
        {"ignore:anything", DVI_SPECIAL_IGNORE},
        {"em: line 1,2", DVI_SPECIAL_EM},
        {"pdf:dest (x)", DVI_SPECIAL_UNDEFINED},
        {"tpic stuff", DVI_SPECIAL_UNDEFINED},
    };
    // A keyword may be followed directly by its argument, as in "src:12chapter.tex", and "ps:" and
    // "ps::" share one code. Texts that match no entry give DVI_SPECIAL_UNDEFINED.
    for (const Case& c : cases) {
        std::string keyword;
        EXPECT_EQ(DVI_Lookup_Special(c.text, &keyword), c.code) << c.text;
    }
}

TEST(SpecialTable, PrologKeywordsAreAddedRenumberedAndLimited)
{
    Init_Special_Table();
    EXPECT_EQ(Set_Special("mykey", 0x705), 0x705);
    EXPECT_EQ(Get_Special("MYKEY"), 0x705);
    // Setting a known keyword, in whatever case, changes the code of its entry and adds no second
    // one. Both spellings find it afterwards.
    EXPECT_EQ(Set_Special("MyKey", 0x706), 0x706);
    EXPECT_EQ(Get_Special("mykey"), 0x706);
    // Keywords around the new one keep their codes.
    EXPECT_EQ(Get_Special("om:"), DVI_SPECIAL_OM);
    EXPECT_EQ(Get_Special("html:"), DVI_SPECIAL_HTML);
    std::string keyword;
    EXPECT_EQ(DVI_Lookup_Special("mykey argument", &keyword), 0x706);

    MessageCapture capture;
    int added = 0;
    // Set_Special returns the code it stored, or 0 when the table is full, which ends the loop.
    // The bound of 200 just keeps the loop finite.
    for (int i = 0; i < 200 && Set_Special("k" + std::to_string(i), 0x800 + i); ++i)
        ++added;
    // Sixteen places were taken before the loop, "mykey" being one of them. A new built-in keyword
    // changes this number.
    EXPECT_EQ(added, DVI_SPECIAL_TABLE_SIZE - 16);
    EXPECT_TRUE(capture.contains("ERROR: Special Table Exceeded on: k"));
    // A refused addition leaves the earlier entries in place.
    EXPECT_EQ(Get_Special("color"), DVI_SPECIAL_COLOR);
    // Removes the keywords added here, since a full table would affect later tests in the same
    // process.
    Init_Special_Table();
}

TEST(ColorStack, PushPopAndTheirLimits)
{
    MessageCapture capture;
    DVI_ColorStack stack;
    // The call returns the colour to set now: the pushed one after a push, the one uncovered after
    // a pop. Extra spaces after "push" are not part of the colour.
    EXPECT_EQ(DVI_Color_Special(&stack, " push rgb 1 0 0"), "rgb 1 0 0");
    EXPECT_EQ(DVI_Color_Special(&stack, " push  gray 0.5"), "gray 0.5");
    EXPECT_EQ(DVI_Color_Stack_Join(stack), "Default:rgb 1 0 0:gray 0.5");
    EXPECT_EQ(DVI_Color_Special(&stack, " pop"), "rgb 1 0 0");
    // A colour without push or pop discards what was stacked and leaves itself above the default.
    EXPECT_EQ(DVI_Color_Special(&stack, " Blue"), "Blue");
    EXPECT_EQ(DVI_Color_Stack_Join(stack), "Default:Blue");
    // Takes "Blue" off, so the next pop finds just the default entry.
    DVI_Color_Special(&stack, " pop");
    // The single entry stays: the pop reports and sets nothing.
    EXPECT_EQ(DVI_Color_Special(&stack, " pop"), "");
    EXPECT_TRUE(capture.contains("WARNING: Color Stack Underflow"));
    EXPECT_EQ(DVI_Color_Stack_Join(stack), "Default");

    for (int i = 0; i < 40; ++i)
        DVI_Color_Special(&stack, " push gray " + std::to_string(i));
    // One entry plus 40 pushes would make 41, but the stack stops at 32. The newest colour still
    // becomes the top, so drawing goes on in the colour last asked for.
    EXPECT_EQ(stack.entries.size(), 32u);
    EXPECT_EQ(DVI_Color_Stack_Top(stack), "gray 39");
    EXPECT_TRUE(capture.contains("WARNING: Color Stack Overflow"));
}

TEST(ColorStack, LongColoursNeverLeaveTheArea)
{
    MessageCapture capture;
    DVI_ColorStack stack;
    std::string long_color(300, 'x');
    DVI_Color_Special(&stack, " push " + long_color);
    DVI_Color_Special(&stack, " push " + long_color);
    int bytes = 0;
    // The extra byte per entry stands for its separator or terminator. Stored whole, the entries
    // would need 8 + 301 + 301 = 610 bytes.
    for (const std::string& e : stack.entries)
        bytes += static_cast<int>(e.size()) + 1;
    EXPECT_LE(bytes, DVI_COLOR_STACK_BYTES);
    DVI_ColorStack loaded;
    DVI_Color_Stack_Load(&loaded, "Default:" + long_color + ":" + long_color);
    // The text lists three entries and two are kept. Loading replaces the earlier content, and an
    // empty text gives the default entry alone.
    EXPECT_EQ(loaded.entries.size(), 2u);
    DVI_Color_Stack_Load(&loaded, "");
    EXPECT_EQ(DVI_Color_Stack_Join(loaded), "Default");
}

TEST(SpecialArguments, SourceSpecialsGiveTheLineFirst)
{
    struct Case {
        const char* argument;
        bool ok;
        int line;
        const char* file;
    } cases[] = {
        {"42 chapter.tex", true, 42, "chapter.tex"},
        {"42chapter.tex", true, 42, "chapter.tex"},
        {" 7 ./my file.tex ", true, 7, "./my file.tex"},
        {"3", true, 3, ""},
        {"chapter.tex 42", false, 0, ""},
        {"", false, 0, ""},
    };
    // The space after the number is optional, spaces around the file name are dropped and those
    // inside it are kept. A number alone is valid and gives an empty name, but text without a
    // leading number fails, and the outputs are then not checked.
    for (const Case& c : cases) {
        int line = 0;
        std::string file;
        ASSERT_EQ(Parse_Src_Argument(c.argument, &line, &file), c.ok) << c.argument;
        if (c.ok) {
            EXPECT_EQ(line, c.line) << c.argument;
            EXPECT_EQ(file, c.file) << c.argument;
        }
    }
    int line = 0;
    EXPECT_TRUE(Parse_Om_Lines("\"main.tex\",17;", &line));
    EXPECT_EQ(line, 17);
    // The comma between the quoted name and the number is required, and a number without a name is
    // refused too.
    EXPECT_FALSE(Parse_Om_Lines("\"main.tex\" 17;", &line));
    EXPECT_FALSE(Parse_Om_Lines("17", &line));
}

TEST(SpecialArguments, KeywordValuePairs)
{
    std::string text = R"( href="#page.1" name='a b' =x flag  target=plain >rest)";
    size_t pos = 0;
    std::string key, value;
    bool has_value = false;
    std::vector<std::string> seen;
    // Each call moves `pos` past one pair. The loop ends at '>', so "rest" is not returned.
    // has_value separates "flag" from a keyword given with an empty value, and "=x" comes back
    // with an empty key.
    while (Next_Keyword_Value(text, &pos, &key, &value, &has_value))
        seen.push_back(key + (has_value ? "=" + value : ""));
    std::vector<std::string> expected = {"href=#page.1", "name=a b", "=x", "flag", "target=plain"};
    EXPECT_EQ(seen, expected);
}

TEST(SpecialArguments, PsfileKeywordsWithDefaults)
{
    MessageCapture capture;
    DVI_Figure figure;
    std::string file;
    int bbox = Parse_PSfile_Special(
        "psfile=\"fig.eps\" llx=10 lly=20 urx=72 ury=80 rwi=720 hscale=50 clip angle=x bogus=1",
        &figure, &file);
    // Matches the four corner values llx, lly, urx and ury; rwi does not add to it.
    EXPECT_EQ(bbox, 4);
    EXPECT_EQ(file, "fig.eps");
    EXPECT_DOUBLE_EQ(figure.values[PSFILE_HSCALE], 50);
    // Not given in the text, so this is the default of 100 percent.
    EXPECT_DOUBLE_EQ(figure.values[PSFILE_VSCALE], 100);
    EXPECT_DOUBLE_EQ(figure.values[PSFILE_URY], 80);
    EXPECT_DOUBLE_EQ(figure.values[PSFILE_RWI], 720);
    // `set` has one bit per keyword, which tells a given value from a default. "clip" takes no
    // value and shows up there alone.
    EXPECT_TRUE(figure.set & (1u << PSFILE_CLIP));
    EXPECT_FALSE(figure.set & (1u << PSFILE_VOFFSET));
    // A value that is not a number is reported and the angle stays 0.
    EXPECT_DOUBLE_EQ(figure.values[PSFILE_ANGLE], 0);
    EXPECT_TRUE(capture.contains("special: Non-numeric value (x) given for keyword angle"));
    EXPECT_TRUE(capture.contains("Unknown keyword in \\special will be ignored: bogus"));

    // The first file name wins and the second is reported. The same figure and file are passed
    // again, so results of the previous call must not show through.
    Parse_PSfile_Special("psfile=a.eps psfile=b.eps", &figure, &file);
    EXPECT_EQ(file, "a.eps");
    EXPECT_TRUE(capture.contains("More than one \\special psfile given ignored: b.eps"));

    // dvips takes a first word naming a readable file as the file: one the
    // document may read, in its folder.
    TempFolder folder;
    Write_Text(folder.file("plot.ps"), "%!PS\n");
    // The folder must be set before parsing, as a first word counts as the file name just when the
    // document may read that file.
    PS_SafeSetDocumentFolder(folder.path());
    Parse_PSfile_Special(folder.file("plot.ps") + " hscale=50", &figure, &file);
    EXPECT_EQ(file, folder.file("plot.ps"));
    EXPECT_DOUBLE_EQ(figure.values[PSFILE_HSCALE], 50);
    Parse_PSfile_Special(folder.file("absent.ps") + " hscale=50", &figure, &file);
    // The name from the previous call is cleared when the first word names no readable file,
    // instead of being kept.
    EXPECT_EQ(file, "");
    // Resets a setting that outlives this test.
    PS_SafeSetDocumentFolder("");
}

}  // namespace
