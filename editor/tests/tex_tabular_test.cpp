// Rows and cells of tabular bodies and the columns of their preambles.
#include "editor/tex_tabular.h"

#include "editor/tests/editor_fixture.h"
#include "ps/errors.h"

namespace {

using TeXTabularTest = EditorTest;

// Each row as its cells' texts between the boundaries, joined by '|'.
std::vector<std::string> rows_of(TextBuffer* b, int* result = nullptr) {
    std::vector<std::string> rows;
    int r = Scan_Tabular(b, TeXPos{0, 0}, TeXPos{b->lines, 0}, [&](const std::vector<TeXPos>& at) {
        std::string row;
        // Neighbouring boundaries enclose a cell, so the loop stops one short of the last
        // position.
        for (size_t i = 0; i + 1 < at.size(); ++i) {
            std::string cell;
            // tex_advance also steps over line ends, which is how a cell that spans two lines gets
            // its "\n".
            for (TeXPos p = at[i]; p < at[i + 1]; tex_advance(b, &p)) {
                int ch = tex_charat(b, p);
                if (ch < 0) break;
                cell += static_cast<char>(ch);
            }
            row += (i ? "|" : "") + cell;
        }
        rows.push_back(row);
        return 0;
    });
    if (result) *result = r;
    return rows;
}

TEST_F(TeXTabularTest, RowsAndCells) {
    struct Case {
        const char* body;
        std::vector<std::string> rows;
    } cases[] = {
        {"a & b \\\\ c & d", {"a &| b \\\\", " c &| d"}},
        {"a & b", {"a &| b"}},  // no row end: one call at the end
        {"\\multicolumn{2}{c}{x \\& y} & z \\\\",
         {"\\multicolumn{2}{c}{x \\& y} &| z \\\\", ""}},
        {"\\begin{tabular}{cc}1&2\\\\\\end{tabular} & z",
         {"\\begin{tabular}{cc}1&2\\\\\\end{tabular} &| z"}},
        {"a % & b \\\\\n& c", {"a % & b \\\\\n&| c"}},
        {"\\textbf{a}\\\\[2pt]\nb", {"\\textbf{a}\\\\", "[2pt]\nb"}},
    };
    for (const Case& c : cases) {
        TextBuffer* b = make_with(c.body);
        EXPECT_EQ(rows_of(b), c.rows) << c.body;
        buf_kill(b);
    }
}

TEST_F(TeXTabularTest, ExtraClosingBraceEndsTheScan) {
    TextBuffer* b = make_with("a & b \\\\ c} & d \\\\ e");
    int result = 0;
    // The finished row was reported before the brace turned up; the half-read " c" is dropped.
    EXPECT_EQ(rows_of(b, &result), std::vector<std::string>{"a &| b \\\\"});
    EXPECT_EQ(result, TABULAR_EXTRA_BRACE);
    EXPECT_TRUE(has_message("ERROR: Scan_Tabular found extra '}' in scanned tabular"));
}

TEST_F(TeXTabularTest, RowFunctionStopsTheScan) {
    TextBuffer* b = make_with("a\\\\b\\\\c");
    int calls = 0;
    // A nonzero answer from the row function ends the scan and becomes its result, so the third
    // row is not reported.
    int r = Scan_Tabular(b, TeXPos{0, 0}, TeXPos{0, 7}, [&](const std::vector<TeXPos>&) {
        return ++calls == 2 ? 42 : 0;
    });
    EXPECT_EQ(r, 42);
    EXPECT_EQ(calls, 2);
}

TEST_F(TeXTabularTest, ColumnSpecificationItems) {
    TextBuffer* b = make_with("{lc|p{3cm}r}");
    struct Case {
        int n;
        // The answer is the position behind n columns. A bar belongs to the column after it, so 2
        // gives the bar at 3, and 3 passes "|p{3cm}" to reach the r at 10. Asking for all four
        // lands on the closing brace at 11.
        int col;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 10}, {4, 11}};
    for (const Case& c : cases) {
        TeXPos answer{-1, -1};
        EXPECT_EQ(Scan_Tabular_ColSpec(b, TeXPos{0, 0}, TeXPos{0, 12}, c.n, &answer), 0) << c.n;
        EXPECT_TRUE(answer == (TeXPos{0, c.col})) << c.n << " gave " << answer.col;
    }
}

TEST_F(TeXTabularTest, ColumnSpecificationErrors) {
    TextBuffer* b = make_with("{lc|p{3cm}r}");
    TeXPos answer;
    // The specification has four columns, so asking for five leaves one over, as the warning says.
    EXPECT_EQ(Scan_Tabular_ColSpec(b, TeXPos{0, 0}, TeXPos{0, 12}, 5, &answer), PSE_rangecheck);
    EXPECT_TRUE(has_message("WARNING: Scan_Tabular_ColSpec left columns 1"));
    // The end at column 7 falls inside "{3cm}", so the scan runs out with braces still open.
    EXPECT_EQ(Scan_Tabular_ColSpec(b, TeXPos{0, 0}, TeXPos{0, 7}, 4, &answer), PSE_rangecheck);
    EXPECT_TRUE(has_message("WARNING: Scan_Tabular_ColSpec - Lev != 0"));
}

}  // namespace
