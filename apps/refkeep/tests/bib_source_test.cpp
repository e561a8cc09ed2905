// A loaded file keeps its text: what the user did not change is saved as
// it was read, text outside entries included.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_source.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/tests/bib_fixture.h"
#include "apps/refkeep/tests/report_recorder.h"

namespace {

// The spans of a case, joined in order, give its text again, since whatever is no item becomes a
// text span. Saving a file byte for byte rests on this.
struct SplitCase {
    const char* text;
    std::vector<std::pair<BibItemKind, std::string>> spans;
};

TEST(SplitBibSource, FindsTheItemsBibtexReads)
{
    using K = BibItemKind;
    // An item ends at the delimiter that matches its opening one, outside quotes and inner braces:
    // in the STRING case the parenthesis in "x)y" does not count. In the last case the only
    // closing brace belongs to the value, so the item stays open and runs to the end of the text.
    const SplitCase cases[] = {
        {"", {}},
        {"only text\n", {{K::kText, "only text\n"}}},
        {"% c\n@misc{k, t={a{b}c}}\nfree\n",
         {{K::kText, "% c\n"}, {K::kEntry, "@misc{k, t={a{b}c}}"}, {K::kText, "\nfree\n"}}},
        {"@STRING (j = \"x)y\")\n", {{K::kStrings, "@STRING (j = \"x)y\")"}, {K::kText, "\n"}}},
        {"@misc(k, t = {)})", {{K::kEntry, "@misc(k, t = {)})"}}},
        {"@ comment {a}@Preamble{\"p\"}",
         {{K::kComments, "@ comment {a}"}, {K::kPreamble, "@Preamble{\"p\"}"}}},
        // A mail address in free text is no item.
        {"mail me@home.org\n@book{b,}", {{K::kText, "mail me@home.org\n"}, {K::kEntry, "@book{b,}"}}},
        {"@misc{open, t={x}", {{K::kEntry, "@misc{open, t={x}"}}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::pair<BibItemKind, std::string>> got;
        for (const BibSourceSpan& span : SplitBibSource(c.text)) got.emplace_back(span.kind, span.text);
        EXPECT_EQ(got, c.spans) << c.text;
    }
}

TEST(SplitBibSource, CountsLines)
{
    auto spans = SplitBibSource("%a\n%b\n@misc{k,\nt={}}\n\n@book{b,}");
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[1].line, 3);
    EXPECT_EQ(spans[3].line, 6);
}

// Every kind of stretch a user writes: a header comment, free text, an
// @comment, a preamble, strings, entries with quotes, braces and
// parentheses, odd spacing.
const char* const kDatabase =
    "% Copyright (c) the authors\n"
    "%   all rights reserved\n"
    "\n"
    "The KEY field is here to override the KEY field in the journal being\n"
    "cross referenced.\n"
    "@comment{ saved with care }\n"
    "@preamble{ \"\\newcommand{\\noopsort}[1]{} \" }\n"
    "@STRING{ jcss = \"Journal of Computer and System Sciences\" }\n"
    "@string( cacm = {Communications of the {ACM}} , tugboat = \"TUGboat\")\n"
    "\n"
    "@ARTICLE{article-minimal,\n"
    "   author = {L[eslie] A. Aamport},\n"
    "   title = \"The Gnats and Gnus Document Preparation System\",\n"
    "   journal = {\\mbox{G-Animal's} Journal},\n"
    "   year = 1986,\n"
    "}\n"
    "% between entries\n"
    "@book(book-full, author = \"Donald E. Knuth\", title = {Seminumerical Algorithms},\n"
    "      journal = cacm # \" (\" # jcss # \")\", year = \"{\\noopsort{1973b}}1981\")\n"
    "@misc{last, note={n}}\n"
    "trailing words without a newline";

using SourceTest = BibTest;

TEST_F(SourceTest, UnchangedFileIsWrittenByteForByte)
{
    auto file = Load(kDatabase);
    ASSERT_EQ(file->error_count, 0) << file->load_messages;
    // A file without source is written anew in the writer's own layout, so a lost source is
    // reported here before the texts are compared.
    ASSERT_FALSE(file->source.empty());
    EXPECT_EQ(BibFileText(*file), kDatabase);
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_EQ(ReadFile(file->path), kDatabase);
}

// The file with `from` replaced by `to` once.
std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out = text;
    size_t at = out.find(from);
    // A piece that does not occur would leave the expected text unchanged and hide a mistake in
    // the test. Only the first occurrence is replaced, so the piece must be long enough to be
    // found in the right place.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

// An edit keeps the entry's place and the text of what was not edited:
// only the edited value is written anew (in braces, as Refkeep writes).
TEST_F(SourceTest, EditedEntryKeepsItsPlaceAndTheTextOfWhatWasNotEdited)
{
    // Entered before the load, so that the table has this spelling when the last case changes a
    // type to it. The database's own book entry keeps its small letter, because its text is not
    // written anew.
    TypeIndex("Book");
    struct Case {
        const char* what;
        std::function<void(BibEntry&)> edit;
        std::vector<std::pair<std::string, std::string>> replacements;
    };
    // The reference points into the entry's field list and holds only until a field is added or
    // removed.
    auto field = [](BibEntry& entry, const char* name) -> BibField& {
        for (BibField& f : entry.fields)
            if (FieldName(f.name) == name) return f;
        ADD_FAILURE() << name;
        return entry.fields.front();
    };
    auto drop = [](BibEntry& entry, const char* name) {
        for (size_t i = 0; i < entry.fields.size(); ++i)
            if (FieldName(entry.fields[i].name) == name) entry.fields.erase(entry.fields.begin() + long(i));
    };
    // Each case pairs a change to the record with the changes expected in the text. The year 1982
    // is all digits and is written without braces, and the parenthesis that closes its entry
    // stays. The added note takes over the three blanks before year and the comma after it. With
    // all fields gone, the comma after the key remains.
    const Case cases[] = {
        {"one value", [&](BibEntry& e) { field(e, "title").value = "Gnus"; },
         {{"   title = \"The Gnats and Gnus Document Preparation System\",", "   title = {Gnus},"}}},
        {"a value in parentheses", [&](BibEntry& e) { field(e, "year").value = "1982"; },
         {{"year = \"{\\noopsort{1973b}}1981\")", "year = 1982)"}}},
        {"a field deleted, one added after the last with its indent",
         [&](BibEntry& e) {
             drop(e, "journal");
             e.fields.push_back({FieldIndex("note"), "New"});
         },
         {{"   journal = {\\mbox{G-Animal's} Journal},\n", ""}, {"   year = 1986,\n}", "   year = 1986,\n   note = {New},\n}"}}},
        {"every field deleted", [&](BibEntry& e) { e.fields.clear(); },
         {{"@misc{last, note={n}}", "@misc{last,}"}}},
        {"type and key", [&](BibEntry& e) {
             e.type = TypeIndex("Book");
             e.key = "renamed";
         },
         {{"@ARTICLE{article-minimal,", "@Book{renamed,"}}},
    };
    // Belongs to the cases by position: a new case needs its entry's key at the same place here.
    const char* const keys[] = {"article-minimal", "book-full", "article-minimal", "last", "article-minimal"};
    for (size_t c = 0; c < std::size(cases); ++c) {
        // Loaded again for each case, so that edits do not add up.
        auto file = Load(kDatabase);
        for (auto& entry : file->entries)
            if (entry->key == keys[c]) cases[c].edit(*entry);
        std::string expected = kDatabase;
        // Each replacement works on the result of the one before.
        for (const auto& [from, to] : cases[c].replacements) expected = replaced(expected, from, to);
        EXPECT_EQ(BibFileText(*file), expected) << cases[c].what;
    }
}

TEST_F(SourceTest, DeletedEntryGoesWithItsTextOnly)
{
    auto file = Load(kDatabase);
    file->entries.erase(file->entries.begin() + 2);  // "last"
    // The line end after the entry is text outside it and stays, which leaves an empty line before
    // the trailing words.
    EXPECT_EQ(BibFileText(*file), replaced(kDatabase, "@misc{last, note={n}}", ""));
}

TEST_F(SourceTest, NewRecordsGoWhereBibtexNeedsThem)
{
    auto file = Load(kDatabase);
    // Put first in the list, yet expected at the end of the file: a new entry's place in the list
    // does not move the text of the old ones.
    file->entries.insert(file->entries.begin(), std::make_unique<BibEntry>(BibEntry{TypeIndex("misc"), "new", {}}));
    file->strings.push_back(std::make_unique<BibString>(BibString{"added", "A"}));
    // BibTeX must read a macro's definition before its use, so a new string goes after the last
    // string item and ahead of the entries.
    std::string expected = replaced(kDatabase, "tugboat = \"TUGboat\")\n",
                                    "tugboat = \"TUGboat\")\n@STRING{added = {A}}\n");
    // The database ends without a line end, so one is needed before the new entry.
    expected += "\n@misc{new\n}\n";
    EXPECT_EQ(BibFileText(*file), expected);
}

TEST_F(SourceTest, ChangedStringPreambleAndCommentStayInTheirPlaces)
{
    auto file = Load(kDatabase);
    // This is cacm, which shares its item with tugboat. The item can't be kept in part, so both
    // strings are written anew, each as an item of its own, while jcss in the item before keeps
    // its text.
    file->strings[1]->value = "CACM";  // one of two strings of one item
    // In the form the loader gives a preamble, with CR LF after the part.
    file->preamble = "\\relax\r\n";
    file->comments[0]->text = "changed";
    std::string expected = replaced(kDatabase, "@comment{ saved with care }", "@COMMENT{changed}");
    expected = replaced(expected, "@preamble{ \"\\newcommand{\\noopsort}[1]{} \" }", "@PREAMBLE{{\\relax} }");
    expected = replaced(expected, "@string( cacm = {Communications of the {ACM}} , tugboat = \"TUGboat\")",
                        "@STRING{cacm = {CACM}}\n@STRING{tugboat = {TUGboat}}");
    EXPECT_EQ(BibFileText(*file), expected);
}

TEST_F(SourceTest, EntryTheLoaderLeftOutKeepsItsText)
{
    const std::string text = "@misc{, note={no key}}\n@misc{k, note={n}}\n";
    auto file = Load(text);
    ASSERT_EQ(file->entries.size(), 1u);
    // The first record belongs to the second item of the file, because the entry without a key has
    // no record. Matching records to items by counting alone would change the wrong entry.
    file->entries[0]->key = "k2";
    EXPECT_EQ(BibFileText(*file), "@misc{, note={no key}}\n@misc{k2, note={n}}\n");
}

TEST_F(SourceTest, NewPreambleAndStringsOfAFileWithoutThemComeAfterTheHeader)
{
    auto file = Load("% header\n@misc{k, note={n}}\n");
    // Neither record has an old item whose place it could take. Both go between the header and the
    // first entry, the preamble first, with an empty line after the strings.
    file->preamble = "\\relax\r\n";
    file->strings.push_back(std::make_unique<BibString>(BibString{"s", "S"}));
    EXPECT_EQ(BibFileText(*file),
              "% header\n@PREAMBLE{{\\relax} }\n@STRING{s = {S}}\n\n@misc{k, note={n}}\n");
}

}  // namespace
