// Stop points recorded while a page is drawn: the engine's compact source
// specials, TeX's own "src:" specials with the columns found again in the
// source, and the list's limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/stop_point_columns.h"
#include "dvi/stop_points.h"
#include "dvi/tex_font.h"
#include "dvi/typeset_source_span.h"
#include "dvi_builder.h"
#include "font_files.h"
#include "recording_target.h"

namespace {


// A move right by n DVI units (right3).
void right(DviBuilder* b, int32_t n)
{
    b->op(145);
    b->put(static_cast<uint32_t>(n), 3);
}

void text(DviBuilder* b, const std::string& letters)
{
    for (char c : letters)
        b->op(static_cast<unsigned char>(c));
}

class StopPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
        Init_Special_Table();
        // Lower-case letters and '-', each half a design size wide.
        std::vector<int32_t> widths(128 - 45, HALF_WIDTH_FIX);
        fonts.add("letters.tfm", Make_TFM(45, widths));
        DVI_Set_Font_Locator(FontFolder::locate, &fonts);
    }
    void TearDown() override
    {
        DVI_Set_Font_Locator(nullptr, nullptr);
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
    }
    // One page whose body the builder b holds (font 0 selected first).
    StopPointList* draw(const DviBuilder& body)
    {
        Write_Bytes(folder.file("doc.dvi"), DviBuilder::one_page(body, "letters"));
        DVI_Document* document = Open_DVI_Document(folder.file("doc.dvi"), nullptr);
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        list = std::make_unique<StopPointList>();
        StopPointRecording recording(list.get());
        Redraw_DVI_Page(document, 0, 0, 0, 1, 1, recorder.target());
        return list.get();
    }
    std::vector<int> columns(const StopPointList& l, bool chars_only = true)
    {
        std::vector<int> out;
        for (int i = 0; i < l.count; ++i)
            if (!chars_only || Stop_Is_Char(l.points[static_cast<size_t>(i)]))
                out.push_back(l.points[static_cast<size_t>(i)].column);
        return out;
    }
    FontFolder fonts;
    TempFolder folder;
    RecordingTarget recorder;
    std::unique_ptr<StopPointList> list;
};

TEST_F(StopPoints, ACompactSpecialGivesEachCharacterItsColumnByTheStep)
{
    DviBuilder body;
    body.special(":4+2:17:ch.tex");
    text(&body, "abc");
    right(&body, 4 * 65536);
    body.special(":20");
    text(&body, "de");
    StopPointList* l = draw(body);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(columns(*l), (std::vector<int>{5, 7, 9, 21, 22}));
    for (int i = 0; i < l->count; ++i) {
        const StopPoint& p = l->points[static_cast<size_t>(i)];
        EXPECT_EQ(p.line, 17) << i;
        EXPECT_EQ(Stop_File_Name(*l, p.file_special), "ch.tex") << i;
    }
    // The gap keeps the first word's end marker: abc, marker, de, marker.
    ASSERT_EQ(l->count, 7);
    EXPECT_EQ(l->points[3].code, STOP_RUN_END);
    EXPECT_EQ(l->points[6].code, STOP_RUN_END);
    // Positions in device units (divisors 1): the characters' h.
    EXPECT_EQ(l->points[1].x, 5 * 65536);
    EXPECT_EQ(l->points[4].x, 15 * 65536 + 4 * 65536);
}

TEST_F(StopPoints, APageBeyondTheLimitRecordsUpToItAndDrawsTheRest)
{
    DviBuilder body;
    body.special(":0:1:big.tex");
    for (int word = 0; word < 5000; ++word) {
        text(&body, "abcd");
        right(&body, 2 * 65536);
    }
    StopPointList* l = draw(body);
    ASSERT_NE(l, nullptr);
    EXPECT_LT(l->count, STOP_POINT_LIMIT);
    EXPECT_GT(l->count, STOP_POINT_LIMIT - 6);
    EXPECT_EQ(recorder.chars.size(), 20000u) << "every character is drawn";
}

TEST_F(StopPoints, TeXsLineSpecialsGetTheColumnsOfTheWordsInTheSource)
{
    const std::vector<std::string> source = {
        "\\documentclass{article}",
        "\\begin{document}",
        "the cat {\\em sat} on the mat,",
        "with \\LaTeX{} typeset words",
    };
    DviBuilder body;
    body.special("src:3doc.tex");
    // Line 1 of the page: the cat sat on the mat, (with spaces of 3 pt).
    for (const char* word : {"the", "cat", "sat", "on", "the", "mat"}) {
        text(&body, word);
        right(&body, 3 * 65536);
    }
    // Line 2: "with", a logo the source does not spell (it gets the place
    // of its command after "with"), "type-".
    body.op(141);  // push
    body.op(159);  // down3
    body.put(12 * 65536, 3);
    text(&body, "with");
    right(&body, 3 * 65536);
    text(&body, "latex");
    right(&body, 3 * 65536);
    text(&body, "type-");
    body.op(142);  // pop
    // Line 3: "set words".
    body.op(159);
    body.put(24 * 65536, 3);
    text(&body, "set");
    right(&body, 3 * 65536);
    text(&body, "words");
    StopPointList* l = draw(body);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(columns(*l), std::vector<int>(static_cast<size_t>(columns(*l).size()), 0))
        << "a line special gives no column by itself";

    Resolve_Stop_Columns(l, 0, Source_Texts_From_Lines([&](const std::string& file, std::vector<std::string>* lines) {
        if (file != "doc.tex")
            return false;
        *lines = source;
        return true;
    }));
    std::vector<int> lines_of_chars;
    for (int i = 0; i < l->count; ++i)
        if (Stop_Is_Char(l->points[static_cast<size_t>(i)]))
            lines_of_chars.push_back(l->points[static_cast<size_t>(i)].line);
    const std::vector<int> expected_columns = {
        1, 2, 3, 5, 6, 7, 14, 15, 16, 19, 20, 22, 23, 24, 26, 27, 28,  // line 3
        1, 2, 3, 4,                                                      // with
        6, 6, 6, 6, 6,                                                   // the logo, at its command
        15, 16, 17, 18, 19, 19, 20, 21,                                  // type- set
        23, 24, 25, 26, 27,                                              // words
    };
    EXPECT_EQ(columns(*l), expected_columns);
    std::vector<int> expected_lines(17, 3);
    expected_lines.insert(expected_lines.end(), 4 + 5 + 13, 4);
    EXPECT_EQ(lines_of_chars, expected_lines);
    // The marker after "the" stands just after its last letter.
    EXPECT_EQ(l->points[3].code, STOP_RUN_END);
    EXPECT_EQ(l->points[3].column, 4);
}

// TeX's line specials say nothing of math: a character found inside a
// formula of the source takes the math mark from there.
TEST_F(StopPoints, CharactersFoundInAFormulaOfTheSourceAreMath)
{
    DviBuilder body;
    body.special("src:1doc.tex");
    for (const char* word : {"where", "x", "is", "small"}) {
        text(&body, word);
        right(&body, 3 * 65536);
    }
    StopPointList* l = draw(body);
    ASSERT_NE(l, nullptr);
    Resolve_Stop_Columns(l, 0, Source_Texts_From_Lines([&](const std::string& file, std::vector<std::string>* lines) {
        *lines = {"where $x$ is small"};
        return file == "doc.tex";
    }));
    std::string marks;
    for (int i = 0; i < l->count; ++i) {
        const StopPoint& p = l->points[static_cast<size_t>(i)];
        if (Stop_Is_Char(p))
            marks += (p.flags & STOP_MATH) ? 'M' : '.';
    }
    EXPECT_EQ(marks, ".....M.......");
}

// A reference's number and the period after it: the number is not in the
// source, and stands at the command that typeset it; the period is placed
// where it stands between the words found around it.
class TypesetSource : public StopPoints {
protected:
    const std::vector<std::string> source_lines = {
        "see Figure~\\ref{fig:one} . Example text % a note",
        "follows",
    };
    void SetUp() override
    {
        StopPoints::SetUp();
        DviBuilder body;
        body.special("src:1doc.tex");
        for (const char* word : {"see", "Figure", "1", ".", "Example", "text", "follows"}) {
            text(&body, word);
            right(&body, 3 * 65536);
        }
        l = draw(body);
        ASSERT_NE(l, nullptr);
        source = std::make_unique<SourceText>(source_lines);
        Resolve_Stop_Columns(l, 0, [&](const std::string& file) { return file == "doc.tex" ? source.get() : nullptr; });
        for (int i = 0; i < l->count; ++i) {
            const uint16_t code = l->points[static_cast<size_t>(i)].code;
            shown += code == STOP_RUN_END ? '|' : static_cast<char>(code);
        }
        ASSERT_EQ(shown, "see|Figure|1|.|Example|text|follows|");
    }
    // The record of the n-th (from 0) occurrence of c in what is shown.
    int record(char c, int n = 0)
    {
        size_t at = shown.find(c);
        while (n-- > 0)
            at = shown.find(c, at + 1);
        return static_cast<int>(at);
    }
    StopPointList* l = nullptr;
    std::unique_ptr<SourceText> source;
    std::string shown;
};

TEST_F(TypesetSource, ANumberACommandTypesetStandsAtTheCommandAndTheSignAfterItIsFound)
{
    const StopPoint& number = l->points[static_cast<size_t>(record('1'))];
    EXPECT_FALSE(number.column_guessed);
    EXPECT_EQ(number.column, 12) << "the \\ref after the tie";
    EXPECT_EQ(l->points[static_cast<size_t>(record('1')) + 1].column, 25) << "its end marker, the blank after it";
    const StopPoint& period = l->points[static_cast<size_t>(record('.'))];
    EXPECT_FALSE(period.column_guessed);
    EXPECT_EQ(period.column, 26) << "the period of \"} . Example\"";
    EXPECT_EQ(l->points[static_cast<size_t>(record('.')) + 1].column, 27) << "its end marker";
    EXPECT_EQ(l->points[static_cast<size_t>(record('E'))].column, 28);
}

// Signs alone ending a paragraph ("refined ."), with no word after them
// to bound them: they stand right after the blanks that follow the word
// before (a click before the period then puts the caret after the blank);
// anything else between (a command) leaves them where they were guessed.
struct LastSignsCase {
    const char* name;
    std::vector<std::string> lines;
    bool found;
    int line, column;
};

class LastSigns : public StopPoints, public ::testing::WithParamInterface<LastSignsCase> {};

TEST_P(LastSigns, StandAfterTheBlanksThatFollowTheWordBefore)
{
    DviBuilder body;
    body.special("src:1doc.tex");
    for (const char* word : {"text", "refined", "."}) {
        text(&body, word);
        right(&body, 3 * 65536);
    }
    StopPointList* l = draw(body);
    ASSERT_NE(l, nullptr);
    const SourceText source(GetParam().lines);
    Resolve_Stop_Columns(l, 0, [&](const std::string& file) { return file == "doc.tex" ? &source : nullptr; });
    const StopPoint* period = nullptr;
    for (int i = 0; i < l->count; ++i)
        if (l->points[static_cast<size_t>(i)].code == '.')
            period = &l->points[static_cast<size_t>(i)];
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(!period->column_guessed, GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(period->line, GetParam().line);
        EXPECT_EQ(period->column, GetParam().column);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LastSigns,
    ::testing::Values(LastSignsCase{"after_a_blank", {"text refined ."}, true, 1, 14},
                      LastSignsCase{"right_after_the_word", {"text refined."}, true, 1, 13},
                      LastSignsCase{"on_the_next_line", {"text refined", "  ."}, true, 2, 3},
                      LastSignsCase{"after_a_command", {"text refined \\relax ."}, false, 0, 0}),
    [](const ::testing::TestParamInfo<LastSignsCase>& info) { return std::string(info.param.name); });

// Which stretches of the page may be deleted through their source: only
// where the source holds exactly what the page shows.
TEST_F(TypesetSource, OnlyAStretchTheSourceSpellsAsShownMayBeDeleted)
{
    struct Case {
        const char* what;
        int first, second;
        bool deletable;
    };
    const int after_figure = record('|', 1), after_number = record('|', 2), after_period = record('|', 3);
    const Case cases[] = {
        {"the blank before a word", after_period, record('E'), true},
        {"the period", record('.'), after_period, true},
        {"the period and the blank after it", record('.'), record('E'), true},
        {"a letter", record('x'), record('x') + 1, true},
        {"a word and the blank after it", record('s'), record('F'), true},
        {"the tie before the reference", after_figure, record('1'), true},
        {"the blank between the number and the period", after_number, record('.'), true},
        {"the reference's number", record('1'), after_number, false},
        {"from the number to the period", record('1'), record('.'), false},
        {"from the tie to the word after the period", after_figure, record('E'), false},
        {"the blank before a comment and the line end", record('|', 5), record('f'), false},
        {"backwards", record('E'), record('.'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Source_Spells_Typeset(*l, c.first, c.second, *source), c.deletable) << c.what;
}

}  // namespace
