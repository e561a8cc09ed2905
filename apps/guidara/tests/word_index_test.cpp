/*
 * Checks the word index reader from opening a file to listing the pages of a word. Most tests
 * describe an index with IndexFixture, write it into the test world, open it and follow the path
 * from WordIndex_Lookup, which gives the offset of a posting block, to WordIndex_ListPostings,
 * which turns the block into lines. Others write the bytes themselves, to pin down the layout or
 * to give the reader damaged input. The fixture class holds one index for each test and closes it
 * afterwards, whether or not a file was opened.
 */
#include "apps/guidara/word_index.h"
#include "guidara_world.h"
#include "word_index_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace guidara {
namespace {

using testing::DocMark;
using testing::IndexFixture;
using testing::Pairs;
using testing::Sixteen;

// Offset 0 means that the word is absent. It can't be the place of a real block, because the file
// begins with its signature, so an absent word gives an empty list without a call to
// WordIndex_ListPostings.
std::vector<std::string> Postings(const WordIndex& index, const std::string& word) {
    std::vector<std::string> lines;
    uint32_t offset = WordIndex_Lookup(index, word);
    if (offset)
        WordIndex_ListPostings(index, offset, word, lines);
    return lines;
}

class WordIndexTest : public ::testing::Test {
protected:
    void SetUp() override { testing::SetUpWorld(); }
    // Runs after the tests of refused files too, so CloseWordIndex is also called on an index that
    // holds no open file.
    void TearDown() override { CloseWordIndex(index); }
    // A failed ASSERT_EQ leaves only this function, not the test that called it, so the test body
    // would go on with an index that isn't open.
    void Open(const IndexFixture& fixture) {
        ASSERT_EQ(OpenWordIndex(index, fixture.write(testing::TestRoot() + "/Command.Index")), 1);
    }
    WordIndex index;
};

// Assembled by hand from the layout, so the reader is checked against the
// format and not only against the fixture writer.
TEST_F(WordIndexTest, ReadsHandAssembledFile) {
    // The lengths are given to std::string because the literals contain zero bytes, at which a
    // plain C string would end. The tables take 4 + 12 + 2 + 9 = 27 bytes, so the first label
    // begins at 27, which is 0x1b.
    std::string file("WX\x02\x03", 4);                                       // m 2, M 3
    // Offsets 34 and 41 start the sections for lengths 2 and 3, and 49 ends the last one. A record
    // is the word plus five bytes, so one word of length 2 fills 34 to 40.
    file += std::string("\x00\x00\x00\x22" "\x00\x00\x00\x29" "\x00\x00\x00\x31", 12);
    file += std::string("\x00\x02", 2);                                       // N 2
    file += std::string("\x00\x00\x1b" "\x00\x00\x1e" "\x00\x00\x22", 9);
    file += "a/b" "c/de";                                                     // 27: labels
    file += std::string("\\p" "\x00\x00\x00\x31" "\x00", 7);                  // 34: length 2
    file += std::string("\\xy" "\x00\x00\x00\x3d" "\x00", 8);                 // 41: length 3
    // Label length 2, then 6 bytes of items: document 1 with bit 15 set, page 3 and page 4.
    file += std::string("\x02\x00\x00\x06" "\\p" "\x80\x01\x00\x03\x00\x04", 12);  // 49
    // These 4 bytes are one pair, document 2 and page 9. The block has no field that names its
    // form; the first item here has bit 15 clear, while the first item of the block above has it
    // set.
    file += std::string("\x03\x00\x00\x04" "\\XY" "\x00\x02\x00\x09", 11);          // 61
    std::string path = testing::TestRoot() + "/Command.Index";
    testing::WriteFile(path, file);
    ASSERT_EQ(OpenWordIndex(index, path), 1);
    EXPECT_EQ(index.shortest, 2);
    EXPECT_EQ(index.longest, 3);
    EXPECT_EQ(index.label_count, 2);
    EXPECT_EQ(WordIndex_Label(index, 1), "a/b");
    EXPECT_EQ(WordIndex_Label(index, 2), "c/de");
    // Labels are numbered from 1, so 3 is just past the two in the file and gives an empty text.
    EXPECT_EQ(WordIndex_Label(index, 3), "");
    EXPECT_EQ(WordIndex_Lookup(index, "\\p"), 49u);
    EXPECT_EQ(WordIndex_Lookup(index, "\\xy"), 61u);
    EXPECT_EQ(Postings(index, "\\p"), std::vector<std::string>{"a/b#page=3 4 "});
    // The block's copy of the word is compared without regard to case.
    EXPECT_EQ(Postings(index, "\\xy"), std::vector<std::string>{"c/de#page=9 "});
}

TEST_F(WordIndexTest, LooksUpEveryWordAndNothingElse) {
    IndexFixture fixture;
    fixture.labels = {"doc/one.pdf"};
    for (const char* word : {"\\a", "\\b", "\\hbox", "\\vbox", "{table}", "{tabular}", "\\Zeta", "\xC3\xA9t\xC3\xA9"})
        fixture.words[word] = Sixteen({DocMark(1), static_cast<uint16_t>(std::string(word).size())});
    Open(fixture);
    for (const auto& [word, items] : fixture.words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Postings(index, word), std::vector<std::string>{"doc/one.pdf#page=" + std::to_string(word.size()) + " "});
    }
    struct Absent {
        const char* word;
        const char* why;
    };
    // The words are 2 to 9 bytes long, so a single backslash and the 10 bytes of {tabularx} fall
    // outside the section table. The others, apart from the empty word, have a length that the
    // table covers and must fail within their section.
    for (Absent absent : std::initializer_list<Absent>{{"\\", "shorter than any word"},
                                                       {"\\a", nullptr},
                                                       {"\\0", "before the first of its length"},
                                                       {"\\z", "after the last of its length"},
                                                       {"\\c", "between two words"},
                                                       {"\\HBOX", "bytes compare with case"},
                                                       {"{tabularx}", "longer than any word"},
                                                       {"", "empty"}}) {
        if (!absent.why)
            continue;
        SCOPED_TRACE(absent.why);
        EXPECT_EQ(WordIndex_Lookup(index, absent.word), 0u);
    }
}

struct PostingCase {
    const char* name;
    std::vector<uint8_t> items;
    std::vector<std::string> lines;
};

void PrintTo(const PostingCase& c, std::ostream* out) { *out << c.name; }

class PostingLists : public WordIndexTest, public ::testing::WithParamInterface<PostingCase> {};

TEST_P(PostingLists, BecomeOneLinePerDocument) {
    IndexFixture fixture;
    fixture.labels = {"latex/guide.pdf", "tex\\book.pdf", "x.pdf"};
    fixture.words["\\section"] = GetParam().items;
    Open(fixture);
    std::vector<std::string> lines;
    // Called directly and not through Postings, because the returned count has to equal the number
    // of lines, including 0 for a block without items.
    int listed = WordIndex_ListPostings(index, WordIndex_Lookup(index, "\\section"), "\\section", lines);
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(listed, static_cast<int>(GetParam().lines.size()));
}

// A line ends when the document changes, not when a document is complete: the pairs (2,4) (2,9)
// (1,6) (2,11) give three lines, two of them for document 2. With three labels, document 9 has no
// name, so its page 4 is dropped and listing resumes at document 3.
INSTANTIATE_TEST_SUITE_P(
    Forms, PostingLists,
    ::testing::Values(
        PostingCase{"SixteenBit", Sixteen({DocMark(1), 3, 17, DocMark(2), 1}),
                    {"latex/guide.pdf#page=3 17 ", "tex\\book.pdf#page=1 "}},
        PostingCase{"DocumentWithoutPages", Sixteen({DocMark(3)}), {"x.pdf#page="}},
        PostingCase{"Pairs", Pairs({{2, 4}, {2, 9}, {1, 6}, {2, 11}}),
                    {"tex\\book.pdf#page=4 9 ", "latex/guide.pdf#page=6 ", "tex\\book.pdf#page=11 "}},
        // Document 0 names no label, so the pages after it belong to no
        // document, like pages before the first document number.
        PostingCase{"MarkerOfDocumentZero", Sixteen({0x8000, 5, DocMark(1), 7}), {"latex/guide.pdf#page=7 "}},
        PostingCase{"NumberWithoutLabel", Sixteen({DocMark(9), 4, DocMark(3), 5}), {"x.pdf#page=5 "}},
        PostingCase{"PairNumberZero", Pairs({{0, 4}, {3, 2}}), {"x.pdf#page=2 "}},
        PostingCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WordIndexTest, ManyPagesGiveALineOfAboutTwoHundredCharacters) {
    IndexFixture fixture;
    fixture.labels = {"long/manual.pdf"};
    std::vector<uint16_t> items = {DocMark(1)};
    // The label and "#page=" take 21 characters and each page 5. After 35 pages the line has 196,
    // still under 200, so page 1035 is added as well and the line ends at 201; the other 364 pages
    // are left out.
    for (uint16_t page = 1000; page < 1400; ++page)
        items.push_back(page);
    fixture.words["\\def"] = Sixteen(items);
    Open(fixture);
    std::vector<std::string> lines = Postings(index, "\\def");
    ASSERT_EQ(lines.size(), 1u);
    // Pages are added while the line is shorter than 200: the last one
    // added starts below 200 and ends by 205.
    EXPECT_GE(lines[0].size(), 200u);
    EXPECT_LE(lines[0].size(), 205u);
    EXPECT_EQ(lines[0].rfind("long/manual.pdf#page=1000 1001 ", 0), 0u);
    EXPECT_EQ(lines[0].back(), ' ');
}

TEST_F(WordIndexTest, BlockOfAnotherWordIsReportedAndListsNothing) {
    IndexFixture fixture;
    fixture.labels = {"a.pdf"};
    fixture.words["\\foo"] = Sixteen({DocMark(1), 2});
    // The record for \foo now leads to a block that calls itself \bar. The lookup still succeeds,
    // so it is the listing that has to notice the difference.
    fixture.block_label["\\foo"] = "\\bar";
    Open(fixture);
    EXPECT_TRUE(Postings(index, "\\foo").empty());
    EXPECT_TRUE(testing::MessageSeen("ERROR: Mismatched References label: \\bar"));
    EXPECT_EQ(testing::MessageKind("Mismatched References"), 5);
}

TEST_F(WordIndexTest, WordsAreSortedWithoutRegardToCaseAndCounted) {
    IndexFixture fixture;
    fixture.labels = {"a.pdf"};
    for (const char* word : {"\\Zeta", "\\alpha", "{Array}", "\\beta", "{abstract}", "zz", "Bb", "\\AA"})
        fixture.words[word] = Sixteen({DocMark(1), 1});
    Open(fixture);
    // The file holds the words by length and then by byte, so the reader has to sort them again. A
    // brace (0x7B) comes after z (0x7A), which puts the environments last.
    IndexedWords all = WordIndex_ReadWords(index);
    // Letters fold to lower case, so '\\' (0x5C) sorts before every letter.
    EXPECT_EQ(all.words, (std::vector<std::string>{"\\AA", "\\alpha", "\\beta", "\\Zeta", "Bb", "zz", "{abstract}", "{Array}"}));
    // Words that begin with a backslash count as commands and words in braces as environments; zz
    // and Bb are in the list but in neither count.
    EXPECT_EQ(all.commands, 4);
    EXPECT_EQ(all.environments, 2);
    EXPECT_TRUE(testing::MessageSeen("FUll Time: "));
}

TEST_F(WordIndexTest, ProgressRunsFromSeventyFiveToOneHundred) {
    IndexFixture fixture;
    fixture.labels = {"a.pdf"};
    // Adding 100000 gives every word the same length of 7 bytes, so all 12000 lie in one section.
    for (int i = 0; i < 12000; ++i)
        fixture.words["w" + std::to_string(100000 + i)] = Sixteen({DocMark(1), 1});
    Open(fixture);
    // Static, so that the lambda can reach it without a capture. It keeps its content when the
    // test is repeated in one process, hence the clear.
    static std::vector<int> seen;
    seen.clear();
    EXPECT_EQ(WordIndex_ReadWords(index, [](int percent) { seen.push_back(percent); }).words.size(), 12000u);
    // On a scale from 75 to 100, 5000 of 12000 words give 75 + 10.4 and 10000 give 75 + 20.8,
    // which cut down to 85 and 95.
    EXPECT_EQ(seen, (std::vector<int>{85, 95, 100}));
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* report;
};

void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

class BadFiles : public WordIndexTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreRefusedWithAReport) {
    std::string path = testing::TestRoot() + "/Command.Index";
    testing::WriteFile(path, GetParam().bytes);
    EXPECT_EQ(OpenWordIndex(index, path), 0);
    // A refused file must leave the index closed, and a lookup on it must answer 0 as for an
    // absent word.
    EXPECT_FALSE(WordIndexOpen(index));
    EXPECT_TRUE(testing::MessageSeen(GetParam().report));
    EXPECT_EQ(WordIndex_Lookup(index, "\\a"), 0u);
}

// The damage lies in different places. SectionPastTheEnd has a section end of 0x00010000, or
// 65536, in a file of 20 bytes. CutInTheLabelTable announces 5 labels, which need 18 bytes of
// offsets, where only 2 are left.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFile{"Empty", "", "ERROR: Invalid signature of Word Index file "},
        BadFile{"WrongSignature", std::string("XW\x02\x02\0\0\0\x10\0\0\0\x10\0\0\0\0\0\0\0\0", 20),
                "ERROR: Invalid signature of Word Index file "},
        BadFile{"ShortestAboveLongest", std::string("WX\x05\x02", 4), "ERROR: Damaged tables in Word Index file "},
        BadFile{"SectionPastTheEnd", std::string("WX\x02\x02\0\0\0\x10\0\x01\0\0\0\0\0\0\0\0\0\0", 20),
                "ERROR: Damaged tables in Word Index file "},
        BadFile{"CutInTheLabelTable", std::string("WX\x02\x02\0\0\0\x0e\0\0\0\x0e\0\x05\0\0", 16),
                "ERROR: Damaged tables in Word Index file "}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO under the index's name is refused at once (opening it to read
// waited for a writer, and the start hung).
TEST_F(WordIndexTest, FifoIsRefusedWithoutWaiting) {
    const std::string path = testing::TestRoot() + "/Command.Index";
    // If mkfifo fails, the test stops here, since the check that follows needs the FIFO in place.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(OpenWordIndex(index, path), 0);
    EXPECT_TRUE(testing::MessageSeen("ERROR: Word Index file is not a regular file: "));
}

// A section table that makes one section of 1-byte words cover 20 MB of
// repeated bytes: the words are taken only while they rise, so the list
// holds what the section can really hold, and the damage is reported.
TEST_F(WordIndexTest, DamagedSectionGivesOnlyItsRisingWords) {
    std::string file("WX\x01\x01", 4);                            // m = M = 1
    // Signature and lengths, two section offsets, the label count and one label offset make 17
    // bytes. The section must begin exactly there, as the records are appended right after these
    // tables.
    const uint32_t start = 4 + 8 + 2 + 3, end = start + 20u * 1024 * 1024;
    for (uint32_t offset : {start, end})
        for (int shift = 24; shift >= 0; shift -= 8)
            file += static_cast<char>(offset >> shift);
    file += std::string("\x00\x00" "\x00\x00\x00", 5);            // no labels
    file += std::string("a\0\0\0\0\0" "b\0\0\0\0\0", 12);       // two sound records
    // The file really is as long as the section table says, so the bounds alone reveal nothing. At
    // 6 bytes a record, the filling would count as about 3.5 million words named z.
    file.resize(end, 'z');                                         // then damage
    const std::string path = testing::TestRoot() + "/Command.Index";
    testing::WriteFile(path, file);
    ASSERT_EQ(OpenWordIndex(index, path), 1);
    const IndexedWords words = WordIndex_ReadWords(index);
    // "z" still rises after "b"; the second "z" does not.
    EXPECT_EQ(words.words, (std::vector<std::string>{"a", "b", "z"}));
    EXPECT_TRUE(testing::MessageSeen("ERROR: Damaged word section, words out of order: "));
}

TEST_F(WordIndexTest, MissingFileIsReported) {
    EXPECT_EQ(OpenWordIndex(index, testing::TestRoot() + "/none.Index"), 0);
    EXPECT_TRUE(testing::MessageSeen("ERROR: Can't open Word Index file: "));
}

// Every cut of a sound file either opens or is refused; whatever opens
// answers every call without reading past what it has.
TEST_F(WordIndexTest, EveryTruncationIsHandled) {
    IndexFixture fixture;
    fixture.labels = {"a/b.pdf", "c.pdf"};
    fixture.words["\\ab"] = Sixteen({DocMark(1), 2, DocMark(2), 3});
    fixture.words["\\abc"] = Pairs({{1, 2}, {2, 9}});
    fixture.words["{x}"] = Sixteen({DocMark(2), 1});
    std::string whole = fixture.bytes();
    std::string path = testing::TestRoot() + "/Command.Index";
    // The last round writes the whole file, which the checks after the loop rely on. The index
    // isn't closed between rounds, so OpenWordIndex is also called while an earlier cut is still
    // open.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        testing::WriteFile(path, whole.substr(0, size));
        if (!OpenWordIndex(index, path))
            continue;
        // The results are not compared, since a cut file may rightly give less; what counts is
        // that each call returns.
        for (const char* word : {"\\ab", "\\abc", "{x}"})
            Postings(index, word);
        WordIndex_ReadWords(index);
        WordIndex_Label(index, 1);
        WordIndex_Label(index, 2);
    }
    ASSERT_EQ(OpenWordIndex(index, path), 1);
    EXPECT_EQ(Postings(index, "\\abc"), (std::vector<std::string>{"a/b.pdf#page=2 ", "c.pdf#page=9 "}));
}

// Damaged bytes anywhere (offsets, counts, lengths) must never make the
// reader read outside the file or loop: each damaged copy is opened and
// every call made on it.
TEST_F(WordIndexTest, DamagedBytesAreHandled) {
    IndexFixture fixture;
    fixture.labels = {"a/b.pdf", "c.pdf", "d/e/f.pdf"};
    fixture.words["\\ab"] = Sixteen({DocMark(1), 2, DocMark(3), 3});
    fixture.words["\\abc"] = Pairs({{1, 2}, {2, 9}});
    fixture.words["\\xyz"] = Sixteen({DocMark(2), 7});
    fixture.words["{x}"] = Sixteen({DocMark(2), 1});
    const std::string whole = fixture.bytes();
    std::string path = testing::TestRoot() + "/Command.Index";
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back in the next run. Changing the order or number of draws changes every later
    // round.
    std::mt19937 random(20261214);
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = whole;
        int changes = 1 + static_cast<int>(random() % 3);
        // Two changes may hit the same place or write the value already there, so some copies
        // differ in fewer bytes than drawn, or in none.
        for (int c = 0; c < changes; ++c)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        testing::WriteFile(path, damaged);
        if (!OpenWordIndex(index, path))
            continue;
        for (const char* word : {"\\ab", "\\abc", "\\xyz", "{x}", "\\q"})
            Postings(index, word);
        WordIndex_ReadWords(index);
        // The undamaged file has labels 1 to 3, so 0 and 4 ask for numbers just outside them.
        for (int i = 0; i <= 4; ++i)
            WordIndex_Label(index, i);
    }
}

TEST_F(WordIndexTest, IsFoundInTheDocumentationTree) {
    IndexFixture fixture;
    fixture.labels = {"a.pdf"};
    fixture.words["\\x"] = Sixteen({DocMark(1), 1});
    // FindWordIndex takes no path, so the file has to lie in the documentation folder of the test
    // world under exactly this name.
    fixture.write(testing::DocRoot() + "/Command.Index");
    EXPECT_EQ(FindWordIndex(), testing::DocRoot() + "/Command.Index");
    EXPECT_TRUE(testing::MessageSeen("Document Word Index File: " + testing::DocRoot()));
}

TEST_F(WordIndexTest, AbsenceIsReported) {
    // Holds only while DocRoot has no Command.Index, so a file left there by another test would
    // make it fail.
    EXPECT_EQ(FindWordIndex(), "");
    EXPECT_TRUE(testing::MessageSeen("Document Word Index File: NOT FOUND"));
}

}  // namespace
}  // namespace guidara
