/*
 * Writes small word indexes to disk and reads them back, checks that malformed sources are
 * refused, and checks how TeX text turns into words and postings. The index tests share a fixture
 * that prepares the test world before each test and closes the index after it. They write to the
 * same path under the test root, then open it and look words up. The word extraction tests need no
 * files and work on memory alone.
 */
#include "apps/guidara/documentation_words.h"
#include "apps/guidara/word_index.h"
#include "apps/guidara/word_index_writer.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

namespace guidara {
namespace {

// The index belongs to the fixture so that it is closed even when an ASSERT leaves a test early.
// The refusal tests never open it, so closing must also work on an index that was never opened.
class WordIndexWriterTest : public ::testing::Test {
protected:
    void SetUp() override { testing::SetUpWorld(); }
    void TearDown() override { CloseWordIndex(index); }
    std::string Path() const { return testing::TestRoot() + "/Command.Index"; }
    // Lookup answers 0 for an absent word, which gives an empty list here; any other value is the
    // position from which the postings are listed.
    std::vector<std::string> Lines(const std::string& word) {
        std::vector<std::string> lines;
        if (uint32_t at = WordIndex_Lookup(index, word))
            WordIndex_ListPostings(index, at, word, lines);
        return lines;
    }
    WordIndex index;
};

TEST_F(WordIndexWriterTest, WrittenIndexReadsBack) {
    WordIndexSource source;
    source.labels = {"latex/guide.pdf", "tex/book.pdf", "big/manual.pdf"};
    // Each posting is a document number and its pages. Documents count from 1 in the order of the
    // labels, so this word is on pages 3 and 7 of latex/guide.pdf and page 1 of tex/book.pdf.
    source.words["\\hbox"] = {{1, {3, 7}}, {2, {1}}};
    source.words["\\a"] = {{3, {2}}};
    source.words["{tabular}"] = {{1, {12}}};
    // A page beyond 15 bits needs the pair form.
    source.words["\\far"] = {{3, {40000, 65535}}, {1, {5}}};
    // A word of two bytes above 127 checks that words are not limited to ASCII.
    source.words["\xC3\xA9"] = {{2, {9}}};
    std::string error;
    ASSERT_TRUE(WriteWordIndex(Path(), source, &error)) << error;
    ASSERT_EQ(OpenWordIndex(index, Path()), 1);
    EXPECT_EQ(index.label_count, 3);
    EXPECT_EQ(WordIndex_Label(index, 2), "tex/book.pdf");
    // There is one line per document, and each page number is followed by a blank, the last one
    // too.
    EXPECT_EQ(Lines("\\hbox"), (std::vector<std::string>{"latex/guide.pdf#page=3 7 ", "tex/book.pdf#page=1 "}));
    EXPECT_EQ(Lines("\\a"), std::vector<std::string>{"big/manual.pdf#page=2 "});
    EXPECT_EQ(Lines("{tabular}"), std::vector<std::string>{"latex/guide.pdf#page=12 "});
    // Postings keep the order of the source: document 3 was given before document 1 and comes back
    // first.
    EXPECT_EQ(Lines("\\far"), (std::vector<std::string>{"big/manual.pdf#page=40000 65535 ", "latex/guide.pdf#page=5 "}));
    EXPECT_EQ(Lines("\xC3\xA9"), std::vector<std::string>{"tex/book.pdf#page=9 "});
    EXPECT_EQ(WordIndex_ReadWords(index).words.size(), 5u);
}

// An index with labels but no words is valid, and the writer accepts a null error pointer.
TEST_F(WordIndexWriterTest, IndexWithoutWordsStillOpens) {
    WordIndexSource source;
    source.labels = {"a.pdf"};
    ASSERT_TRUE(WriteWordIndex(Path(), source, nullptr));
    ASSERT_EQ(OpenWordIndex(index, Path()), 1);
    EXPECT_TRUE(WordIndex_ReadWords(index).words.empty());
    EXPECT_EQ(WordIndex_Lookup(index, "x"), 0u);
}

struct Refusal {
    const char* name;
    WordIndexSource source;
};

// GoogleTest finds this overload by itself and shows the case's name instead of the bytes of the
// struct.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class Refusals : public WordIndexWriterTest, public ::testing::WithParamInterface<Refusal> {};

// A refusal has three parts: a false result, an error text and nothing to read at the path.
TEST_P(Refusals, WriteNothing) {
    std::string error;
    EXPECT_FALSE(WriteWordIndex(Path(), GetParam().source, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(testing::ReadFile(Path()).empty());
}

WordIndexSource Source(std::vector<std::string> labels, std::string word, DocumentPages pages) {
    WordIndexSource source;
    source.labels = std::move(labels);
    source.words[word] = {pages};
    return source;
}

// Each case departs from an acceptable source in one point. Page 65536 is one above the highest
// page that the round trip test writes, and document 2 has no label when only one is given.
INSTANTIATE_TEST_SUITE_P(
    Sources, Refusals,
    ::testing::Values(Refusal{"EmptyWord", Source({"a"}, "", {1, {1}})},
                      Refusal{"WordTooLong", Source({"a"}, std::string(256, 'w'), {1, {1}})},
                      Refusal{"DocumentZero", Source({"a"}, "w", {0, {1}})},
                      Refusal{"DocumentWithoutLabel", Source({"a"}, "w", {2, {1}})},
                      Refusal{"PageTooHigh", Source({"a"}, "w", {1, {65536}})},
                      Refusal{"TooManyLabels", Source(std::vector<std::string>(32768, "x"), "w", {1, {1}})}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    std::string text;
    std::set<std::string> words;
};

TEST(TeXWords, AreCommandsAndEnvironments) {
    for (const TextCase& c : std::initializer_list<TextCase>{
             {"use \\hbox{to 3pt}\\vbox", {"\\hbox", "\\vbox"}},
             {"\\begin{tabular*}{x} \\end{tabular*}", {"\\begin", "\\end", "{tabular*}"}},
             {"\\makeatletter\\@ifnextchar[", {"\\makeatletter", "\\@ifnextchar"}},
             {"a \\\\ b \\, c \\1", {}},
             {"\\section2\\x", {"\\section", "\\x"}},
             {"\\begin{ table} \\begin{}", {"\\begin"}},
             {"\\begin {table}", {"\\begin"}},
             {"\\" + std::string(63, 'a') + " \\" + std::string(64, 'b'), {"\\" + std::string(63, 'a')}},
             {"\\end{document", {"\\end"}},
             {"", {}}}) {
        // All cases run in one test, so the trace tells which text failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TeXWordsOf(c.text), c.words);
    }
}

TEST(TeXWords, PagesBecomePostingsOfTheirDocument) {
    WordIndexSource source;
    // Each inner set is one page. The empty second page still counts, which puts \a on pages 1 and
    // 3.
    AddDocumentWords(source, "one.pdf", {{"\\a", "\\b"}, {}, {"\\a"}});
    AddDocumentWords(source, "two.pdf", {{"\\b"}});
    EXPECT_EQ(source.labels, (std::vector<std::string>{"one.pdf", "two.pdf"}));
    // This comes before the lookups because operator[] would add a missing word and change the
    // count.
    ASSERT_EQ(source.words.size(), 2u);
    const auto& a = source.words["\\a"];
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].document, 1);
    EXPECT_EQ(a[0].pages, (std::vector<int>{1, 3}));
    const auto& b = source.words["\\b"];
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].document, 2);
    EXPECT_EQ(b[1].pages, std::vector<int>{1});
}

}  // namespace
}  // namespace guidara
