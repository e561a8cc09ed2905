// Editing on the page of the running program, keys through XTest as a
// keyboard gives them: typing, Backspace and Delete next to commands
// (a reference, a tie) and at paragraph ends change the source exactly
// as the table says, byte for byte, and never text the page does not
// show (a key that would is refused).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "tests/program_kit/author_session.h"
#include "tests/gtest_main/case_world.h"
#include "build_paths.h"

namespace {

const std::string kScrivla = std::string(PELLIX_BINARY_DIR) + "/shell/scrivla";
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

// Short lines: the source view's rows are the file's lines.
const std::vector<std::string> kLines = {
    "\\documentclass{article}",
    "\\begin{document}",
    "\\section{One}",
    "\\begin{figure}",
    "\\centering",
    "A box.",
    "\\caption{A figure.}\\label{fig:one}",
    "\\end{figure}",
    "Words in it. Example text.",
    "",
    "See Figure~\\ref{fig:one}. Second.",
    "\\end{document}",
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A step: text typed, or a key by its keysym name.
struct Step {
    bool typed;
    std::string value;
};
Step T(const char* text) { return {true, text}; }
Step K(const char* key) { return {false, key}; }

struct EditCase {
    const char* name;
    int row, column;  // where Show in Preview puts the page's caret
    std::vector<Step> steps;
    // Rows 8 to 10 afterwards (each case types a final "Z": once it is in,
    // every key before it has been handled).
    std::vector<std::string> rows;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class PageEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(PageEditing, ChangesTheSourceAsTheTableSays) {
    const EditCase& c = GetParam();
    const std::string source = test_root() + "/paper.tex";
    Write_File(source, joined(kLines));
    AuthorSession author(kScrivla, source);
    ASSERT_TRUE(author.ok()) << author.why();
    ASSERT_TRUE(author.focus_source());
    author.source_caret(c.row, c.column);
    author.keys({"F4"});  // TeX > Show in Preview: the page's caret there
    ASSERT_TRUE(author.focus_page());
    // Off the words Show in Preview selected and back: the caret alone.
    author.keys({"Left", "Right"});
    for (const Step& step : c.steps) {
        if (step.typed)
            author.input().type(step.value);
        else
            author.keys({step.value});
    }
    author.input().type("Z");
    std::vector<std::string> lines = kLines;
    lines.erase(lines.begin() + 8, lines.begin() + 11);
    lines.insert(lines.begin() + 8, c.rows.begin(), c.rows.end());
    const std::string expected = joined(lines);
    EXPECT_EQ(author.saved_text(expected), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PageEditing,
    ::testing::Values(
        // The author's run: a reference typed before a period, then
        // Backspace past what was typed after it; the fourth takes the
        // blank after the reference's number.
        EditCase{"reference_typed_then_backspaces", 8, 11,
                 {T(" See Figure~\\ref{fig:one} too"), K("BackSpace"), K("BackSpace"), K("BackSpace"),
                  K("BackSpace")},
                 {"Words in it See Figure~\\ref{fig:one}Z. Example text.", "", "See Figure~\\ref{fig:one}. Second."}},
        // A word typed before a period and taken back: the fourth
        // Backspace takes the blank before the period too.
        EditCase{"typed_word_backspaced_with_its_blank", 8, 11,
                 {T(" xyz"), K("BackSpace"), K("BackSpace"), K("BackSpace"), K("BackSpace")},
                 {"Words in itZ. Example text.", "", "See Figure~\\ref{fig:one}. Second."}},
        // The arrows stop between a reference's number and its tie (Left
        // from after the number, Right from before the tie): Backspace
        // there takes the tie; Delete would take the number, which the
        // source does not spell, and is refused, as Backspace after the
        // number is.
        EditCase{"left_stops_after_the_tie", 10, 24, {K("Left"), K("BackSpace")},
                 {"Words in it. Example text.", "", "See FigureZ\\ref{fig:one}. Second."}},
        EditCase{"delete_of_a_references_number_is_refused", 10, 24, {K("Left"), K("Delete")},
                 {"Words in it. Example text.", "", "See Figure~Z\\ref{fig:one}. Second."}},
        EditCase{"backspace_after_a_references_number_is_refused", 10, 24, {K("BackSpace")},
                 {"Words in it. Example text.", "", "See Figure~\\ref{fig:one}Z. Second."}},
        EditCase{"right_stops_before_the_number", 10, 10, {K("Right"), K("BackSpace")},
                 {"Words in it. Example text.", "", "See FigureZ\\ref{fig:one}. Second."}},
        EditCase{"backspace_in_a_word", 8, 14, {K("BackSpace")},
                 {"Words in it. Zxample text.", "", "See Figure~\\ref{fig:one}. Second."}},
        EditCase{"delete_in_a_word", 8, 13, {K("Delete"), K("Delete")},
                 {"Words in it. Zample text.", "", "See Figure~\\ref{fig:one}. Second."}},
        EditCase{"backspace_takes_the_blank", 8, 13, {K("BackSpace")},
                 {"Words in it.ZExample text.", "", "See Figure~\\ref{fig:one}. Second."}},
        EditCase{"ctrl_backspace_takes_the_word", 8, 25, {K("C-BackSpace")},
                 {"Words in it. Example Z.", "", "See Figure~\\ref{fig:one}. Second."}},
        // Before the tie: Delete takes the tie.
        EditCase{"delete_before_a_reference_takes_the_tie", 10, 10, {K("Delete")},
                 {"Words in it. Example text.", "", "See FigureZ\\ref{fig:one}. Second."}},
        // After the period that follows a reference: Backspace takes the
        // blank.
        EditCase{"backspace_after_a_references_period_takes_the_blank", 10, 26, {K("BackSpace")},
                 {"Words in it. Example text.", "", "See Figure~\\ref{fig:one}.ZSecond."}},
        EditCase{"backspace_at_a_paragraph_start_joins_it", 10, 0, {K("BackSpace")},
                 {"Words in it. Example text.", "ZSee Figure~\\ref{fig:one}. Second."}},
        EditCase{"delete_at_a_paragraph_end_joins_it", 8, 25, {K("Right"), K("Delete")},
                 {"Words in it. Example text.Z", "See Figure~\\ref{fig:one}. Second."}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
