// TeX scanning over real LaTeX sources of the TeX Live installation, with
// grep and chktex as the oracles.
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "editor/tests/editor_fixture.h"
#include "editor/tests/peer_files.h"
#include "editor/tex_commands.h"
#include "editor/tex_groups.h"
#include "editor/tex_line_parser.h"
#include "editor/tex_tabular.h"
#include "build_paths.h"

namespace {

class TeXPeerTest : public EditorTest {
protected:
    // A buffer holding the file's bytes, lines as in the file; a buffer
    // of the same name is reused, so copies need their own tag.
    TextBuffer* load(const std::string& path, const std::string& tag = "") {
        // An empty text is not inserted, so such a file leaves a buffer without text. The path in
        // the failure message tells which file could not be inserted.
        std::string text = read_file(path);
        TextBuffer* b = make(("*" + tag + path).c_str());
        if (!text.empty()) {
            EXPECT_EQ(insert(b, 0, 0, text), 0) << path;
        }
        return b;
    }
};

// Where each byte offset of a text lies as (line, column).
std::vector<size_t> line_starts(const std::string& text) {
    // The first start is 0 and the list grows in ascending order, which position_of needs for its
    // binary search. "a\nb" gives 0 and 2.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

TeXPos position_of(const std::vector<size_t>& starts, size_t offset) {
    size_t line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
    return TeXPos{static_cast<int>(line), static_cast<int>(offset - starts[line])};
}

TEST_F(TeXPeerTest, CommandNamesOfLatexLtxAgreeWithGrep) {
    std::string path = find_tex_file("latex.ltx");
    if (path.empty()) GTEST_SKIP() << "latex.ltx is not installed";
    std::string text = read_file(path);
    std::vector<size_t> starts = line_starts(text);
    TextBuffer* b = load(path);
    // grep prints "offset:match" for each match. LC_ALL=C makes one byte one character, so the
    // offsets and lengths agree with the byte columns of the buffer. The pattern takes a backslash
    // with a run of letters or with one other character; a backslash at the very end of a line
    // matches neither and is not compared.
    std::istringstream matches(
        command_output("LC_ALL=C grep -boE '\\\\([A-Za-z]+|.)' '" + path + "'"));
    std::string match;
    int checked = 0, wrong = 0;
    while (std::getline(matches, match)) {
        // The first colon ends the offset. Later ones belong to the match, as in the command \:
        // itself.
        size_t colon = match.find(':');
        ASSERT_NE(colon, std::string::npos);
        size_t offset = std::stoul(match.substr(0, colon));
        std::string want = match.substr(colon + 1);
        TeXPos at = position_of(starts, offset);
        TeXPos after;
        std::string name;
        bool found = Scan_TeXCommand(b, at, TeXPos{b->lines, 0}, &after, &name);
        ++checked;
        // The name has to include the backslash, as grep's match does, and the scan has to stop
        // right behind it without taking in following blanks.
        if (!found || name != want || after.col != at.col + static_cast<int>(want.size())) {
            // The first ten mismatches are printed in full; the rest are just counted, and the
            // count is tested after the loop.
            if (++wrong <= 10)
                ADD_FAILURE() << "line " << at.line + 1 << " column " << at.col << ": grep " << want
                              << ", scan " << (found ? name : "(none)");
        }
    }
    // Guards against a vacuous pass: if grep printed nothing, no comparison would have failed.
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(wrong, 0);
}

// Brace depth of a whole buffer as TeX reads braces (escapes and comments
// honoured, the backslash forms left out), and the lowest depth on the way.
struct BraceDepth {
    // The lowest depth starts at 0 and can only fall, so a negative value means that some closing
    // brace came before its opener.
    int depth = 0, lowest = 0;
    std::vector<TeXPos> braces;  // every counted brace
};

// Walks the buffer token by token until tex_charat reports the end with a negative value. Each
// step resumes at token.after, so the loop depends on tokens that move forward. For "}{" the depth
// ends at 0 but the lowest is -1, which is why callers look at both.
BraceDepth brace_depth(TextBuffer* b) {
    BraceDepth d;
    for (TeXPos p{0, 0}; tex_charat(b, p) >= 0;) {
        TeXGroupToken token = tex_nexttoken(b, p, false);
        if (token.brace) {
            d.depth += token.delta;
            d.lowest = std::min(d.lowest, d.depth);
            d.braces.push_back(token.at);
        }
        p = token.after;
    }
    return d;
}

// latex.ltx is left out: it makes '%' an other character and braces letters
// for a few definitions, which no fixed catcode table can follow.
TEST_F(TeXPeerTest, KernelSourcesBalanceTheirBraces) {
    for (const char* name : {"amsmath.sty", "amsthm.sty", "article.cls", "book.cls"}) {
        std::string path = find_tex_file(name);
        // A file the installation lacks is passed over, not failed.
        if (path.empty()) continue;
        TextBuffer* b = load(path);
        BraceDepth d = brace_depth(b);
        EXPECT_EQ(d.depth, 0) << name;
        EXPECT_EQ(d.lowest, 0) << name;
        // A buffer that stayed empty would have depth 0 as well; the lower bound on braces rules
        // that out.
        EXPECT_GT(d.braces.size(), 100u) << name;
        buf_kill(b);
    }
}

std::string koma_doc_dir() { return texmf_dist() + "/source/latex/koma-script/doc"; }

std::vector<std::string> koma_doc_files() {
    std::vector<std::string> files;
    // If the directory is missing, ls prints no names to the pipe and the list comes back empty,
    // which the chktex comparison turns into a skip.
    std::istringstream list(command_output("ls '" + koma_doc_dir() + "' | grep '\\.tex$'"));
    for (std::string name; std::getline(list, name);) files.push_back(koma_doc_dir() + "/" + name);
    return files;
}

bool chktex_finds_unbalanced_braces(const std::string& path) {
    // The order of the options matters: "-n all" mutes the warnings first, then "-w 17" turns on
    // the one about unequal bracket counts. "-I0" keeps chktex from following \input, so the
    // verdict is about this file alone.
    std::string out = command_output("chktex -q -v0 -I0 -n all -w 17 '" + path + "' 2>/dev/null");
    // The warning also covers other brackets, so the text has to name the brace. The colons around
    // 17 come from the output format chosen with -v0.
    return out.find(":17:Number of `{'") != std::string::npos;
}

bool have_chktex() { return !command_output("command -v chktex").empty(); }

TEST_F(TeXPeerTest, BracesOfKomaScriptDocsAgreeWithChktex) {
    if (!have_chktex()) GTEST_SKIP() << "chktex is not installed";
    std::vector<std::string> files = koma_doc_files();
    if (files.empty()) GTEST_SKIP() << "the KOMA-Script document sources are not installed";
    int flagged = 0;
    for (const std::string& path : files) {
        TextBuffer* b = load(path);
        BraceDepth d = brace_depth(b);
        // A final depth of 0 is not enough, since a closer before its opener cancels out in the
        // sum.
        bool unbalanced = d.depth != 0 || d.lowest < 0;
        bool chktex_unbalanced = chktex_finds_unbalanced_braces(path);
        EXPECT_EQ(unbalanced, chktex_unbalanced) << path << " depth " << d.depth;
        flagged += chktex_unbalanced;
        buf_kill(b);
    }
    // Agreement would say little if chktex flagged most of the files, so fewer than a quarter may
    // be flagged.
    EXPECT_LT(flagged, static_cast<int>(files.size()) / 4);
}

// Reading a group backward from its closing brace finds the opening brace
// that reading forward matched with it: the mirror rules see the same
// escapes and comments over real text.
TEST_F(TeXPeerTest, BackwardScanFindsTheBraceThatForwardReadingMatched) {
    int groups = 0;
    for (const std::string& path : koma_doc_files()) {
        if (path.find("-en.tex") == std::string::npos) continue;
        TextBuffer* b = load(path);
        std::vector<TeXPos> open;      // openers not yet closed
        std::vector<int> forms_seen;   // backslash forms read while each was open
        int forms = 0;
        for (TeXPos p{0, 0}; tex_charat(b, p) >= 0;) {
            // Here the backslash forms are asked for too, so that groups containing them can be
            // recognised and left out below.
            TeXGroupToken token = tex_nexttoken(b, p, true);
            p = token.after;
            if (token.delta == 0) continue;
            if (!token.brace) {
                ++forms;
                continue;
            }
            if (token.delta > 0) {
                // The position behind the brace is stored, because that is where Scan_TeXGroup is
                // expected to put the start of the group's inside.
                open.push_back(token.after);
                forms_seen.push_back(forms);
                continue;
            }
            // A closer without an opener has nothing to compare with.
            if (open.empty()) continue;
            TeXPos inside = open.back();
            // The form counter only grows, so an equal value means no backslash form was read
            // between the opener and this closer.
            bool plain = forms_seen.back() == forms;
            open.pop_back();
            forms_seen.pop_back();
            // An empty group is left out as well: its inside has no width, so the start would
            // already equal the answer before the scan.
            if (!plain || inside == token.at) continue;
            // The scan is given an empty selection just before the closing brace. For "{a}" in
            // columns 0 to 2 it starts as 2 to 2 and has to come back as 1 to 2, the end unmoved.
            TeXPos start = token.at, end = token.at;
            int code = Scan_TeXGroup(b, &start, &end);
            ASSERT_EQ(code, TEXGROUP_INSIDE) << path << " line " << token.at.line + 1;
            ASSERT_TRUE(start == inside && end == token.at)
                << path << " group closing at line " << token.at.line + 1 << " column " << token.at.col
                << " opened at " << inside.line + 1 << ":" << inside.col << ", scan gave "
                << start.line + 1 << ":" << start.col;
            ++groups;
        }
        buf_kill(b);
    }
    EXPECT_GT(groups, 10000);
}

// Any selection of a balanced document widens to a region that balances
// and holds the selection.
TEST_F(TeXPeerTest, BalancedRegionsOfRealDocumentsBalance) {
    // The fixed seed makes a run pick the same selections again as long as the documents are the
    // same, so a failure can be repeated.
    std::mt19937 random(2718);
    int widened = 0;
    for (const std::string& path : koma_doc_files()) {
        if (path.find("-en.tex") == std::string::npos) continue;
        TextBuffer* b = load(path);
        // The widening is tested on documents that balance as a whole; in others a selection may
        // have no balanced region around it.
        if (b->lines < 10 || Check_TeXGroups(b, 0, 0, b->lines, 0) != 0) {
            buf_kill(b);
            continue;
        }
        for (int round = 0; round < 40; ++round) {
            int line1 = static_cast<int>(random() % b->lines);
            // A selection spans at most eight lines, clamped to the last line of the buffer.
            int line2 = std::min(b->lines - 1, line1 + static_cast<int>(random() % 8));
            // Adding one lets the column fall at the line's end, and keeps the divisor from being
            // zero on an empty line.
            int col1 = static_cast<int>(random() % (tex_linelength(b, line1) + 1));
            int col2 = static_cast<int>(random() % (tex_linelength(b, line2) + 1));
            // Columns are drawn independently, so on a single line they may come out reversed and
            // the start has to be put first.
            if (line1 == line2 && col2 < col1) std::swap(col1, col2);
            int l1 = line1, l2 = line2;
            // Scan_BalanceRegion rewrites its arguments in place and takes columns as short. The
            // given values stay in line1 to col2 for the comparison below.
            short c1 = static_cast<short>(col1), c2 = static_cast<short>(col2);
            int result = Scan_BalanceRegion(b, &l1, &c1, &l2, &c2);
            std::string where = path + " " + std::to_string(line1 + 1) + ":" + std::to_string(col1) +
                                "-" + std::to_string(line2 + 1) + ":" + std::to_string(col2);
            ASSERT_EQ(result, 0) << where;
            EXPECT_EQ(Check_TeXGroups(b, l1, c1, l2, c2), 0) << where;
            TeXPos given_start{line1, col1}, given_end{line2, col2};
            TeXPos start{l1, c1}, end{l2, c2};
            EXPECT_FALSE(given_start < start) << where;
            EXPECT_FALSE(end < given_end) << where;
            // Counts the regions whose start moved; without some of these the test would merely
            // show that balanced selections are left alone.
            widened += !(start == given_start);
        }
        buf_kill(b);
    }
    EXPECT_GT(widened, 100);
}

// Lines inside the environments whose text chktex does not check (its
// VerbEnvir list); chktex says nothing about braces there.
std::vector<bool> chktex_skipped_lines(TextBuffer* b) {
    static const char* const skipped[] = {"verbatim", "comment", "listing", "picture",
                                          "filecontents", "tikzpicture", "lstlisting"};
    std::vector<bool> out(b->lines);
    bool inside = false;
    for (int line = 0; line < b->lines; ++line) {
        const char* text = tex_linetext(b, line);
        // Cutting at the comment start keeps a commented-out \begin or \end from switching the
        // state.
        std::string visible(text, tex_commentstart(text, tex_linelength(b, line)));
        for (const char* env : skipped) {
            // The order of the three steps makes the lines holding \begin and \end count as
            // skipped, even when both are on one line. One flag serves all the names, so nesting
            // is not tracked: the first listed \end clears it.
            if (visible.find("\\begin{" + std::string(env) + "}") != std::string::npos) inside = true;
            out[line] = out[line] || inside;
            if (visible.find("\\end{" + std::string(env) + "}") != std::string::npos) inside = false;
        }
    }
    return out;
}

// The brace of an environment's name belongs to \begin or \end and does
// not count on its own.
bool names_an_environment(TextBuffer* b, TeXPos at) {
    const char* text = tex_linetext(b, at.line);
    std::string before(text, at.col);
    auto ends_with = [&](const std::string& s) {
        return before.size() >= s.size() && before.compare(before.size() - s.size(), s.size(), s) == 0;
    };
    return ends_with("\\begin") || ends_with("\\end") || before.find("\\begin{") != std::string::npos ||
           before.find("\\end{") != std::string::npos;
}

// Deleting one brace from a balanced file changes the group depth by
// exactly one, and chktex sees the same fault.
TEST_F(TeXPeerTest, DeletingOneBraceUnbalancesExactlyByOne) {
    if (!have_chktex()) GTEST_SKIP() << "chktex is not installed";
    // chktex reads its input from disk, so the changed text needs a real file. HOME is tested for
    // null first, because a std::string can't be built from a null pointer.
    std::string scratch = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/cut.tex";
    int mutated = 0;
    for (const std::string& path : koma_doc_files()) {
        if (path.find("-en.tex") == std::string::npos) continue;
        TextBuffer* b = load(path);
        BraceDepth d = brace_depth(b);
        // The file has to balance by both measures, or the expected change of exactly one would
        // start from the wrong value.
        if (Check_TeXGroups(b, 0, 0, b->lines, 0) != 0 || d.depth != 0 || d.lowest < 0) {
            buf_kill(b);
            continue;
        }
        std::vector<bool> skipped = chktex_skipped_lines(b);
        std::vector<TeXPos> candidates;
        for (const TeXPos& at : d.braces)
            if (!skipped[at.line] && !names_an_environment(b, at)) candidates.push_back(at);
        size_t n = candidates.size();
        if (n == 0) {
            buf_kill(b);
            continue;
        }
        // First, middle and last candidate. With a single candidate the three picks are the same
        // brace.
        for (size_t pick : {size_t{0}, n / 2, n - 1}) {
            TeXPos at = candidates[pick];
            bool opener = tex_charat(b, at) == '{';
            // Without the tag, load would reuse the buffer b of the same name, and the cut would
            // damage the text that the next pick starts from.
            TextBuffer* cut = load(path, "cut ");
            ASSERT_NE(cut, b);
            buf_delete(cut, at.line, at.col, at.line, at.col + 1);
            // The check gives the surplus of openers: losing an opener leaves one closer too many,
            // hence -1, and losing a closer gives 1.
            EXPECT_EQ(Check_TeXGroups(cut, 0, 0, cut->lines, 0), opener ? -1 : 1)
                << path << " line " << at.line + 1 << " column " << at.col;
            std::string text;
            buf_writeregion(cut, 0, 0, cut->lines, 0, string_sink(&text), 0);
            ASSERT_TRUE(write_file(scratch, text));
            EXPECT_TRUE(chktex_finds_unbalanced_braces(scratch))
                << path << " line " << at.line + 1 << " column " << at.col;
            buf_kill(cut);
            ++mutated;
        }
        buf_kill(b);
    }
    EXPECT_GT(mutated, 30);
}

// The position just after "\end{tabular}" that closes the body from p,
// skipping commented lines; the position of its backslash is given.
TeXPos tabular_end(TextBuffer* b, TeXPos p) {
    for (int line = p.line; line < b->lines; ++line) {
        const char* text = tex_linetext(b, line);
        int comment = tex_commentstart(text, tex_linelength(b, line));
        std::string visible(text, comment);
        // The start column applies to the first line alone, where the text before p belongs to the
        // preamble. The first visible match wins, so a nested tabular would end the body early.
        size_t at = visible.find("\\end{tabular}", line == p.line ? p.col : 0);
        if (at != std::string::npos) return TeXPos{line, static_cast<int>(at)};
    }
    // Without a match the end of the buffer is returned, so the body then runs to the last line.
    return TeXPos{b->lines, 0};
}

TEST_F(TeXPeerTest, TabularCellsOfARealDocumentMatchTheHandCountedTable) {
    std::string path = koma_doc_dir() + "/japanlco-en.tex";
    if (read_file(path).empty()) GTEST_SKIP() << path << " is not installed";
    // Keyed by the line number of \begin{tabular}, counted from 1, with the cell count of each row
    // in order.
    std::map<int, std::vector<int>> want;
    std::istringstream table(
        read_file(std::string(PELLIX_SOURCE_DIR) + "/editor/tests/data/japanlco-en-tabular-cells.txt"));
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row[0] == '#') continue;
        std::istringstream fields(row);
        int line, cells;
        // A data row is a line number followed by the cell counts; reading stops at the first
        // field that is not a number.
        fields >> line;
        while (fields >> cells) want[line].push_back(cells);
    }
    ASSERT_EQ(want.size(), 6u);

    TextBuffer* b = load(path);
    std::map<int, std::vector<int>> got;
    for (int line = 0; line < b->lines; ++line) {
        const char* text = tex_linetext(b, line);
        std::string visible(text, tex_commentstart(text, tex_linelength(b, line)));
        size_t at = visible.find("\\begin{tabular}");
        if (at == std::string::npos) continue;
        // 15 is the length of "\begin{tabular}", so p lies just behind the closing brace of the
        // name.
        TeXPos p{line, static_cast<int>(at + 15)};
        TeXPos body;
        // The result is ignored because the position argument in brackets is optional. The braced
        // argument after it is the column preamble, and the body starts behind that.
        Skip_TeXOptArg(b, p, TeXPos{b->lines, 0}, "[]", &p);
        ASSERT_TRUE(Skip_TeXArgument(b, p, TeXPos{b->lines, 0}, &body)) << "line " << line + 1;
        TeXPos end = tabular_end(b, body);
        std::vector<int>& rows = got[line + 1];
        EXPECT_EQ(Scan_Tabular(b, body, end, [&](const std::vector<TeXPos>& at) {
                      // A row is reported as its boundaries, one more than its cells: two cells
                      // come as three positions.
                      rows.push_back(static_cast<int>(at.size()) - 1);
                      return 0;
                  }),
                  0);
    }
    EXPECT_EQ(got, want);
}

// Without any script tables every control sequence of a line is an
// unknown command (attribute 0) and a comment runs from the same column
// the group scans take as its start.
TEST_F(TeXPeerTest, LineParserReadsCommandsAndCommentsOfARealDocumentAsGrepDoes) {
    std::string path = koma_doc_dir() + "/scrlttr2-en.tex";
    std::string text = read_file(path);
    if (text.empty()) GTEST_SKIP() << path << " is not installed";
    std::vector<size_t> starts = line_starts(text);
    std::vector<std::string> lines = lines_of_text(text);
    std::vector<int> comment(lines.size());
    std::vector<std::string> attrs(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        comment[i] = tex_commentstart(line.data(), static_cast<int>(line.size()));
        const uint8_t* a = Parse_TeXLine(line.data(), static_cast<int>(line.size()), 0, 0);
        ASSERT_NE(a, nullptr);
        // The attributes are copied, one byte per source byte, so that they are still at hand when
        // grep's matches are compared after the whole document has been parsed.
        attrs[i].assign(reinterpret_cast<const char*>(a), line.size());
        // tex_commentstart answers the line length when there is no comment, so a line without the
        // comment attribute is compared with its size.
        std::string::size_type first_comment = attrs[i].find(static_cast<char>(TEXATTR_COMMENT));
        EXPECT_EQ(first_comment == std::string::npos ? static_cast<int>(line.size()) : static_cast<int>(first_comment),
                  comment[i])
            << "line " << i + 1;
    }
    std::istringstream matches(command_output("LC_ALL=C grep -boE '\\\\([A-Za-z]+|.)' '" + path + "'"));
    int checked = 0;
    for (std::string match; std::getline(matches, match);) {
        size_t colon = match.find(':');
        TeXPos at = position_of(starts, std::stoul(match.substr(0, colon)));
        // What follows the colon is the match itself, backslash included; its byte count is the
        // width of attributes to test.
        int length = static_cast<int>(match.size() - colon - 1);
        // Commands inside a comment carry the comment attribute, not 0, and grep knows nothing of
        // comments.
        if (at.col >= comment[at.line]) continue;
        EXPECT_EQ(attrs[at.line].substr(at.col, length), std::string(length, '\0'))
            << "line " << at.line + 1 << " column " << at.col << ": " << match.substr(colon + 1);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
