/*
 * Checks how a collection is built from files on disk: the search for the private INI, the [DOC]
 * documents, the labels of a word index, and the keywords of the DDF files. A test writes its
 * files under the test root, opens an index if it needs one, and then collects; the index must be
 * open by then, because its labels become documents during that call. Keywords are loaded in a
 * separate step afterwards, since collecting empties the keyword table. Search choices live in the
 * user INI and so last from one collection to the next, while the diagnostics are checked through
 * the message store.
 */
#include "apps/guidara/collection.h"
#include "apps/guidara/keyword_list.h"
#include "guidara_world.h"
#include "platform/ini.h"
#include "word_index_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace guidara {
namespace {

using testing::DocRoot;
using testing::MessageSeen;
using testing::TestRoot;
using testing::WriteFile;

// This is the place that the "$TEXMF/guidara//" lookup of FindPrivateIni has to reach; the first
// test below depends on it.
std::string PrivateIni() { return TestRoot() + "/texmf/guidara/guidara.INI"; }

// Holds one collection and one index for each test. The index stays unopened unless the test opens
// it before calling Collect.
class CollectionTest : public ::testing::Test {
protected:
    void SetUp() override { testing::SetUpWorld(); }
    // Runs as well after tests that never opened the index, so CloseWordIndex has to accept such
    // an index.
    void TearDown() override { CloseWordIndex(index); }

    // Writes the private INI with the given [DOC] lines and collects.
    void Collect(const std::string& doc_lines, int trace = 0) {
        // The file is written anew on each call, so a second Collect in one test replaces the
        // earlier [DOC] lines instead of adding to them.
        WriteFile(PrivateIni(), "[Setup]\nTrace=" + std::to_string(trace) + "\n[DOC]\n" + doc_lines);
        // Must come before CollectDocuments, which learns from these settings which INI file holds
        // the [DOC] lines.
        collection.settings = LoadSettings(PrivateIni());
        CollectDocuments(collection, index);
    }
    void Document(const std::string& relative, const std::string& keywords = "") {
        WriteFile(DocRoot() + "/" + relative, "%PDF-1.4\n");
        if (!keywords.empty()) {
            // The keyword file lies beside its document, with the extension replaced:
            // "latex/guide.pdf" gives "latex/guide.DDF". Without keywords no such file is written,
            // which is how a test gets a document that cannot be searched.
            std::string ddf = relative.substr(0, relative.rfind('.')) + ".DDF";
            WriteFile(DocRoot() + "/" + ddf, keywords);
        }
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& d : collection.documents)
            titles.push_back(d.title);
        return titles;
    }
    // "keyword: destination/document destination/document ..." for every
    // keyword of the table.
    std::vector<std::string> KeywordDump() const {
        // Follows the links of the table as they stand and sorts nothing, so comparing a dump also
        // checks the order of the keywords and of the destinations under each. The number after
        // the slash is the index of the document's record: "beta: 2/1" is destination "2" in
        // documents[1].
        std::vector<std::string> dump;
        for (const Keyword* k = collection.keywords.first; k; k = k->next) {
            std::string line = std::string(k->text) + ":";
            for (const KeywordDestination* d = k->destinations; d; d = d->next)
                line += " " + std::string(d->text) + "/" + std::to_string(d->document);
            dump.push_back(line);
        }
        return dump;
    }

    Collection collection;
    WordIndex index;
};

// Both places hold a usable file here, so the result shows that the tree wins over the program's
// own folder.
TEST_F(CollectionTest, PrivateIniIsFoundInTheTreeFirst) {
    WriteFile(PrivateIni(), "[Setup]\n");
    WriteFile(TestRoot() + "/prog/guidara.INI", "[Setup]\n");
    EXPECT_EQ(FindPrivateIni(TestRoot() + "/prog/guidara"), PrivateIni());
    EXPECT_TRUE(MessageSeen("Private INI file: " + PrivateIni()));
}

struct IniPlace {
    const char* name;
    const char* written;   // relative to the test root; empty: none
    const char* program;   // relative to the test root
    const char* expected;  // relative to the test root; empty: none
};

// GoogleTest finds this overload by the argument's type and prints the name in its reports instead
// of the raw bytes of the struct.
void PrintTo(const IniPlace& c, std::ostream* out) { *out << c.name; }

class PrivateIniPlaces : public CollectionTest, public ::testing::WithParamInterface<IniPlace> {};

// The INI name is the program's name without its extension, so "Guidara.exe" and "Guidara" both
// look for "Guidara.INI". For a/b/Guidara the candidates are a/b/Guidara.INI,
// a/b/Pellix/Guidara/Guidara.INI, a/Guidara.INI, a/Pellix/Guidara/Guidara.INI and so on up to the
// top of the file system; the first usable one ends the search.
TEST_P(PrivateIniPlaces, AreSearchedFromTheProgramUp) {
    const IniPlace& place = GetParam();
    if (*place.written)
        WriteFile(TestRoot() + "/" + place.written, "[Setup]\n");
    // One in the current folder is never read: anyone may have put it there,
    // and its reader templates are commands Guidara runs.
    WriteFile("./Guidara.INI", "[Extensions]\npdf=sh -c \"touch owned\" %s\n");
    std::string expected = *place.expected ? TestRoot() + "/" + place.expected : "";
    EXPECT_EQ(FindPrivateIni(TestRoot() + "/" + place.program), expected);
    EXPECT_TRUE(MessageSeen("Check INI File: " + TestRoot() + "/a/b/"));
    // This file was written to the current folder and not under TestRoot(), so the test removes it
    // itself.
    std::remove("Guidara.INI");
}

// A private INI that others may write is passed over, and said so.
TEST_F(CollectionTest, PrivateIniOthersMayWriteIsPassedOver) {
    const std::string shared = TestRoot() + "/a/b/Guidara.INI";
    WriteFile(shared, "[Setup]\n");
    WriteFile(TestRoot() + "/a/Guidara.INI", "[Setup]\n");
    // The mode is set with chmod because the umask could take the write bits away when the file is
    // created. The file is then present but not usable, and the search must go on to the parent
    // folder instead of stopping here.
    chmod(shared.c_str(), 0666);
    EXPECT_EQ(FindPrivateIni(TestRoot() + "/a/b/Guidara"), TestRoot() + "/a/Guidara.INI");
    EXPECT_TRUE(MessageSeen("WARNING: The INI file is writable by others, passed over: "));
}

INSTANTIATE_TEST_SUITE_P(
    Places, PrivateIniPlaces,
    ::testing::Values(IniPlace{"ProgramFolder", "a/b/Guidara.INI", "a/b/Guidara.exe", "a/b/Guidara.INI"},
                      IniPlace{"ParentFolder", "a/Guidara.INI", "a/b/Guidara", "a/Guidara.INI"},
                      IniPlace{"PellixSubfolder", "a/Pellix/Guidara/Guidara.INI", "a/b/Guidara",
                               "a/Pellix/Guidara/Guidara.INI"},
                      IniPlace{"Nowhere", "", "a/b/Guidara", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The "%s" in Root is erased, so "%s/opt/texdoc" is read as "/opt/texdoc". An INI file that does
// not exist is no failure: it gives trace 0 and an empty root.
TEST_F(CollectionTest, SettingsTakeTraceAndTheRootFormat) {
    WriteFile(PrivateIni(), "[Setup]\nTrace=1\nRoot=%s/opt/texdoc\n");
    GuidaraSettings settings = LoadSettings(PrivateIni());
    EXPECT_EQ(settings.trace, 1);
    EXPECT_EQ(settings.root, "/opt/texdoc");
    EXPECT_EQ(settings.private_ini, PrivateIni());
    GuidaraSettings none = LoadSettings(TestRoot() + "/missing.INI");
    EXPECT_EQ(none.trace, 0);
    EXPECT_EQ(none.root, "");
}

// "latex/guide.pdf" is named with its folder, while "book.pdf" has to be found in the tex folder
// below the root. The missing document is reported and leaves no gap, so the book gets index 1.
// Trace=1 is needed for the "Attach document" message.
TEST_F(CollectionTest, DocumentsFoundInTheTreeAreAttached) {
    Document("latex/guide.pdf");
    Document("tex/book.pdf");
    Collect("LaTeX>Guide=latex/guide.pdf\n"
            "Missing>Nothing=none/nothing.pdf\n"
            "TeX>Book=book.pdf\n",
            1);
    ASSERT_EQ(Titles(), (std::vector<std::string>{"LaTeX>Guide", "TeX>Book"}));
    EXPECT_EQ(collection.documents[0].path, DocRoot() + "/latex/guide.pdf");
    EXPECT_EQ(collection.documents[0].file, "latex/guide.pdf");
    EXPECT_EQ(collection.documents[1].path, DocRoot() + "/tex/book.pdf");
    EXPECT_EQ(collection.documents[1].language, "ENG");
    EXPECT_TRUE(MessageSeen("Attach document: " + DocRoot() + "/latex/guide.pdf"));
    EXPECT_TRUE(MessageSeen("none/nothing.pdf"));
}

TEST_F(CollectionTest, UnreadableDocumentIsReportedAndLeftOut) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    Document("secret.pdf");
    // With mode 0 the file still exists but cannot be opened, so this is the case of a document
    // that is found and then refused, not that of a missing one.
    chmod((DocRoot() + "/secret.pdf").c_str(), 0);
    Collect("Secret=secret.pdf\n");
    EXPECT_TRUE(collection.documents.empty());
    EXPECT_TRUE(MessageSeen("ERROR: There is not Accesible Document file: "));
}

// Titles are compared without regard to case, and the first line wins: b.pdf leaves no record.
TEST_F(CollectionTest, SameTitleAndLanguageGiveOneRecord) {
    Document("a.pdf");
    Document("b.pdf");
    Collect("Group>Doc=a.pdf\ngroup>DOC=b.pdf\n");
    ASSERT_EQ(collection.documents.size(), 1u);
    EXPECT_EQ(collection.documents[0].file, "a.pdf");
}

// A different language makes a record of its own. Its duplicate_of is the index of the earlier
// record with that title, here 0, so "no earlier record" has to be -1. AddDocument returns 0 for
// both records, which is a success code and not an index.
TEST_F(CollectionTest, SameTitleInAnotherLanguageRefersToTheEarlierRecord) {
    Collect("");
    EXPECT_EQ(AddDocument(collection, "Guide", "g.pdf", "/g.pdf", "ENG"), 0);
    EXPECT_EQ(AddDocument(collection, "guide", "g-de.pdf", "/g-de.pdf", "DEU"), 0);
    ASSERT_EQ(collection.documents.size(), 2u);
    EXPECT_EQ(collection.documents[1].duplicate_of, 0);
    EXPECT_EQ(collection.documents[0].duplicate_of, -1);
}

// Records from the index come after those of [DOC]. In their titles both '/' and '\' become '>',
// while path and file keep the label as it was written; the path is therefore not an absolute one.
// Their search flag is 0.
TEST_F(CollectionTest, IndexLabelsFollowTheConfiguredDocuments) {
    Document("a.pdf");
    testing::IndexFixture fixture;
    fixture.labels = {"latex/base/usrguide.pdf", "tex\\plain\\texbook.tex"};
    fixture.words["\\x"] = testing::Sixteen({testing::DocMark(1), 1});
    ASSERT_EQ(OpenWordIndex(index, fixture.write(TestRoot() + "/Command.Index")), 1);
    Collect("A=a.pdf\n");
    ASSERT_EQ(Titles(), (std::vector<std::string>{"A", "latex>base>usrguide.pdf", "tex>plain>texbook.tex"}));
    EXPECT_EQ(collection.documents[1].path, "latex/base/usrguide.pdf");
    EXPECT_EQ(collection.documents[2].file, "tex\\plain\\texbook.tex");
    EXPECT_EQ(collection.documents[2].search_flag, 0);
}

// The settings name a file that does not exist, so there are no [DOC] lines, and collecting still
// takes over the labels of the index.
TEST_F(CollectionTest, MissingPrivateIniLeavesOnlyTheIndexDocuments) {
    testing::IndexFixture fixture;
    fixture.labels = {"doc/ref.pdf"};
    fixture.words["\\x"] = testing::Sixteen({testing::DocMark(1), 1});
    ASSERT_EQ(OpenWordIndex(index, fixture.write(TestRoot() + "/Command.Index")), 1);
    collection.settings = LoadSettings(TestRoot() + "/no/Guidara.INI");
    CollectDocuments(collection, index);
    EXPECT_EQ(Titles(), std::vector<std::string>{"doc>ref.pdf"});
}

// The [DOC] document takes the first place, which leaves 4095 for the index: labels 0 to 4094 fit,
// and label 4095 is the first to be refused. A later AddDocument is refused in the same way and
// returns -1.
TEST_F(CollectionTest, TableHoldsAtMost4096Documents) {
    testing::IndexFixture fixture;
    for (int i = 0; i < 4100; ++i)
        fixture.labels.push_back("doc/" + std::to_string(i) + ".pdf");
    fixture.words["\\x"] = testing::Sixteen({testing::DocMark(1), 1});
    ASSERT_EQ(OpenWordIndex(index, fixture.write(TestRoot() + "/Command.Index")), 1);
    Document("a.pdf");
    Collect("A=a.pdf\n");
    EXPECT_EQ(collection.documents.size(), kDocumentLimit);
    EXPECT_EQ(collection.documents.back().file, "doc/4094.pdf");
    EXPECT_TRUE(MessageSeen("ERROR: Too many documents when try to add: doc/4095.pdf"));
    EXPECT_EQ(AddDocument(collection, "One more", "m.pdf", "/m.pdf", "ENG"), -1);
    EXPECT_TRUE(MessageSeen("ERROR: Too many documents when try to add: One more"));
}

// '#' and two hex digits in a key stand for one character: "#41BC" becomes "ABC", and "#3Dsign"
// becomes "=sign", a key that could not be written plainly because '=' ends the key. In a value
// '#' separates destinations, so "ch1#sec2" gives two; the one added last is listed first.
TEST_F(CollectionTest, KeywordFilesAreDecodedAndSplit) {
    Document("guide.pdf", "[Keywords]\n"
                          "#41BC=ch1#sec2\n"
                          "plain=\n"
                          "#3Dsign=eq\n"
                          "#zz=odd\n"
                          "#00=zero\n");
    Collect("Guide=guide.pdf\n");
    ASSERT_EQ(collection.documents.size(), 1u);
    EXPECT_EQ(collection.documents[0].keyword_file, DocRoot() + "/guide.DDF");
    LoadSearchedKeywords(collection);
    // A key without a value is its own destination; "#zz" and "#00" are no
    // escapes and stay as written.
    EXPECT_EQ(KeywordDump(), (std::vector<std::string>{"#00: zero/0", "#zz: odd/0", "=sign: eq/0", "ABC: sec2/0 ch1/0",
                                                       "plain: plain/0"}));
}

// 20,000 keywords: those whose names fit the 32,000 bytes of the key list
// load with their own destinations, and the rest are reported as left out
// (they were dropped without a word).
TEST_F(CollectionTest, KeywordsBeyondTheKeyListAreReportedNotDroppedSilently) {
    std::string keywords = "[Keywords]\n";
    // Counting from 100000 gives every name the same length of 8 characters, so the number that
    // fits can be calculated, and the sorted order is also the order in the file.
    for (int i = 0; i < 20000; ++i)
        keywords += "kw" + std::to_string(100000 + i) + "=d" + std::to_string(i) + "\n";
    Document("big.pdf", keywords);
    Collect("Big=big.pdf\n");
    LoadSearchedKeywords(collection);
    // Each name takes 8 bytes and its NUL; the list ends in one more NUL.
    const std::size_t fit = (32000 - 1) / 9;
    // Here fit is 31999 / 9 = 3555, so the last keyword loaded is kw103554 with destination d3554,
    // and the warning must count 16445 keys as left out.
    const std::vector<std::string> dump = KeywordDump();
    ASSERT_EQ(dump.size(), fit);
    EXPECT_EQ(dump.front(), "kw100000: d0/0");
    EXPECT_EQ(dump.back(), "kw" + std::to_string(100000 + fit - 1) + ": d" + std::to_string(fit - 1) + "/0");
    EXPECT_TRUE(MessageSeen("WARNING: Key list longer than 32000 bytes: " + std::to_string(20000 - fit) +
                            " of 20000 keys of [Keywords] left out of "));
}

// A [Keywords] section that holds just a comment counts as no keyword file: the path stays empty
// and the document is not searched. For the second document the helper writes no keyword file, so
// the test writes it by hand.
TEST_F(CollectionTest, KeywordFileWithoutKeysDoesNotCount) {
    Document("empty.pdf", "[Keywords]\n; nothing yet\n[Other]\nx=y\n");
    Document("noext", "");
    WriteFile(DocRoot() + "/noext.DDF", "[Keywords]\nword=here\n");
    Collect("Empty=empty.pdf\nNo extension=noext\n");
    ASSERT_EQ(collection.documents.size(), 2u);
    EXPECT_EQ(collection.documents[0].keyword_file, "");
    EXPECT_EQ(collection.documents[0].search_flag, 0);
    // A name without an extension gets ".DDF" appended.
    EXPECT_EQ(collection.documents[1].keyword_file, DocRoot() + "/noext.DDF");
}

// One [Guidara.Search] entry and the search flag it must lead to: 0 is not searched, 1 is
// searched, 2 is pinned.
struct SearchChoice {
    const char* title;
    const char* stored;  // [Guidara.Search] value; NULL: none
    int flag;
};

void PrintTo(const SearchChoice& c, std::ostream* out) { *out << c.title; }

class SearchFlags : public CollectionTest, public ::testing::WithParamInterface<SearchChoice> {};

TEST_P(SearchFlags, ComeFromTheUserIni) {
    const SearchChoice& choice = GetParam();
    // The document needs a keyword, because without one its flag would be 0 whatever choice is
    // stored.
    Document("doc.pdf", "[Keywords]\nk=d\n");
    if (choice.stored) {
        testing::MakeParentFolders(testing::UserIni());
        ASSERT_TRUE(pellix::platform::ini_write_string(testing::UserIni(), "Guidara.Search", choice.title, choice.stored));
    }
    Collect(std::string(choice.title) + "=doc.pdf\n");
    ASSERT_EQ(collection.documents.size(), 1u);
    EXPECT_EQ(collection.documents[0].search_flag, choice.flag);
    LoadSearchedKeywords(collection);
    // Keywords are loaded for flags 1 and 2 alike and left out for 0. Asking for "K" while the
    // file holds "k" also shows that the lookup ignores case.
    EXPECT_EQ(FindKeyword(collection.keywords, "K") != nullptr, choice.flag != 0);
}

// With no stored value, a plain title gets 1 and one that begins with '*' gets 2. Stored values
// count in either case, and one that means neither yes nor pinned, such as "0", gives 0.
INSTANTIATE_TEST_SUITE_P(Choices, SearchFlags,
                         ::testing::Values(SearchChoice{"Default", nullptr, 1}, SearchChoice{"Yes", "Y", 1},
                                           SearchChoice{"LowerYes", "yes", 1}, SearchChoice{"Pinned", "P", 2},
                                           SearchChoice{"LowerPinned", "p", 2}, SearchChoice{"No", "N", 0},
                                           SearchChoice{"Other", "0", 0}, SearchChoice{"*Starred", nullptr, 2}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the star is dropped here; the title used by the test
                             // keeps it.
                             std::string name = info.param.title;
                             return name[0] == '*' ? name.substr(1) : name;
                         });

// SetDocumentSearched rebuilds the keyword table at once, so no new load is needed before the
// dump. Its result says whether the document could be marked, not whether it is now searched:
// switching A off returns true, while C, which has no keyword file, returns false. "beta" still
// refers to document 1, since the records themselves stay in place.
TEST_F(CollectionTest, MarkingADocumentRebuildsTheKeywordsAndIsKept) {
    testing::MakeParentFolders(testing::UserIni());
    Document("a.pdf", "[Keywords]\nalpha=1\n");
    Document("b.pdf", "[Keywords]\nbeta=2\n");
    Document("c.pdf");
    Collect("A=a.pdf\nB=b.pdf\nC=c.pdf\n");
    LoadSearchedKeywords(collection);
    ASSERT_EQ(KeywordDump(), (std::vector<std::string>{"alpha: 1/0", "beta: 2/1"}));
    EXPECT_TRUE(SetDocumentSearched(collection, 0, false));
    EXPECT_EQ(KeywordDump(), std::vector<std::string>{"beta: 2/1"});
    EXPECT_FALSE(SetDocumentSearched(collection, 2, true));
    // The choice holds for the next collection.
    Collect("A=a.pdf\nB=b.pdf\nC=c.pdf\n");
    EXPECT_EQ(collection.documents[0].search_flag, 0);
    EXPECT_TRUE(SetDocumentSearched(collection, 0, true));
    Collect("A=a.pdf\nB=b.pdf\nC=c.pdf\n");
    EXPECT_EQ(collection.documents[0].search_flag, 1);
}

// A keyword that differs only in case joins the one already there and takes its spelling: "BETA"
// adds b2 in front of b1 under "beta". The oldest destination is thus the last in its list.
// FindKeyword needs the whole word, so "bet" finds nothing.
TEST_F(CollectionTest, KeywordsStaySortedWithoutRegardToCaseNewestFirst) {
    Collect("");
    for (auto [keyword, destination, document] : std::initializer_list<std::tuple<const char*, const char*, int>>{
             {"beta", "b1", 0}, {"Alpha", "a1", 1}, {"gamma", "g1", 0}, {"BETA", "b2", 2}, {"alpha", "a2", 0}, {"Delta", "d1", 3}})
        ASSERT_EQ(AddKeyword(collection.keywords, keyword, destination, document), 1);
    EXPECT_EQ(KeywordDump(), (std::vector<std::string>{"Alpha: a2/0 a1/1", "beta: b2/2 b1/0", "Delta: d1/3", "gamma: g1/0"}));
    const Keyword* beta = FindKeyword(collection.keywords, "Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_STREQ(OldestDestination(*beta)->text, "b1");
    EXPECT_EQ(FindKeyword(collection.keywords, "bet"), nullptr);
}

// Collecting clears the documents, the keyword table and the arena of the table together. Pointers
// to keywords must therefore not be kept across a new collection.
TEST_F(CollectionTest, CollectingAgainStartsFromNothing) {
    Document("a.pdf", "[Keywords]\nk=d\n");
    Collect("A=a.pdf\n");
    LoadSearchedKeywords(collection);
    ASSERT_NE(collection.keywords.first, nullptr);
    Collect("");
    EXPECT_TRUE(collection.documents.empty());
    EXPECT_EQ(collection.keywords.first, nullptr);
    EXPECT_TRUE(collection.keywords.arena.chunks.empty());
}

TEST_F(CollectionTest, KeywordListLeavesDotKeywordsForCommandsAndShowsEachWordOnce) {
    Document("a.pdf", "[Keywords]\nzeta=z\n.PLX.Help=howto\nalpha=a\n");
    testing::IndexFixture fixture;
    fixture.labels = {"doc/ref.pdf"};
    // The number after the document mark comes back as the page: this entry is listed below as
    // "doc/ref.pdf#page=4 ". The words "\alpha" and "alpha" are separate entries, and only the
    // second meets a keyword of the same name.
    fixture.words["\\alpha"] = testing::Sixteen({testing::DocMark(1), 4});
    fixture.words["alpha"] = testing::Sixteen({testing::DocMark(1), 8});
    ASSERT_EQ(OpenWordIndex(index, fixture.write(TestRoot() + "/Command.Index")), 1);
    Collect("A=a.pdf\n");
    LoadSearchedKeywords(collection);
    IndexedWords indexed = WordIndex_ReadWords(index);
    // An indexed word that is also a keyword shows once; choosing it lists
    // the places of both.
    EXPECT_EQ(KeywordListEntries(collection, indexed), (std::vector<std::string>{"alpha", "zeta", "\\alpha"}));
    DestinationLines alpha = KeywordDestinationLines(collection, index, "alpha");
    EXPECT_EQ(alpha.lines, (std::vector<std::string>{DocRoot() + "/a.pdf#a", "doc/ref.pdf#page=8 "}));
    // This is the position in lines of the keyword's oldest destination. A word known only to the
    // index has no such destination and gives -1, as "\alpha" does below.
    EXPECT_EQ(alpha.oldest, 0);
    DestinationLines command = KeywordDestinationLines(collection, index, "\\alpha");
    EXPECT_EQ(command.lines, std::vector<std::string>{"doc/ref.pdf#page=4 "});
    EXPECT_EQ(command.oldest, -1);
    // Each line leads back to its document, the [DOC] one or the index's.
    EXPECT_EQ(DocumentOfDestinationLine(collection, alpha.lines[0]), 0);
    // The part after '#' plays no role in finding the document, and neither does the case of the
    // path. Record 1 is the index's document, after the single [DOC] one; a path that belongs to
    // no record gives -1.
    EXPECT_EQ(DocumentOfDestinationLine(collection, "DOC/Ref.pdf#page=4 "), 1);
    EXPECT_EQ(DocumentOfDestinationLine(collection, "doc/other.pdf#x"), -1);
}

}  // namespace
}  // namespace guidara
