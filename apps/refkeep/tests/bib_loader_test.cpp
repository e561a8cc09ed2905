/*
 * Loads short BibTeX texts, valid and broken, and checks the records, counts and messages that
 * come back. A text goes to the fixture's Load, which writes it to a file and calls LoadBibFile;
 * some tests call the loader themselves, for instance to expect null. Errors show in two places,
 * the record's own counts and load_messages and the recorded reports, and several tests check
 * both. Stored values are compared through StoredValue, so that macro marks can be written as
 * guillemets. Tests that stop the parser load a good file afterwards, because the parser outlives
 * a single load.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/parser_guard.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/tests/bib_fixture.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/value_rules.h"
#include "build_paths.h"

namespace {

using LoaderTest = BibTest;

std::string field_value(const BibEntry& entry, const char* name)
{
    const BibField* f = FindField(entry, FieldIndex(name));
    // An absent field gives a text of its own, so that it can't pass for a field with an empty
    // value.
    return f ? f->value : "<absent>";
}

std::vector<std::string> field_names(const BibEntry& entry)
{
    std::vector<std::string> names;
    // A name that occurs twice is listed twice, which lets a test see both the order and the
    // duplicates.
    for (const BibField& f : entry.fields) names.push_back(FieldName(f.name));
    return names;
}

struct StoredCase {
    const char* field_text;  // as written in the file
    const char* shown;       // stored form, markers as guillemets
};

class StoredForm : public BibTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredForm, PartsRunTogetherWithMacrosMarked)
{
    // The closing brace added here ends the entry, so the case's text must be a complete value
    // with its own delimiters.
    auto file = Load(std::string("@article{k, title = ") + GetParam().field_text + "}\n");
    ASSERT_EQ(file->entries.size(), 1u);
    EXPECT_EQ(field_value(*file->entries[0], "title"), StoredValue(GetParam().shown));
    EXPECT_EQ(file->error_count, 0) << file->load_messages;
}

// The third case shows the whole rule: quoted text, macro and braced text become one string in
// which only conf is marked. The last case holds byte AB, which is also the second byte of the
// opening guillemet (C2 AB); inside a letter it must not turn into a mark.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredForm,
    ::testing::Values(StoredCase{"jan", "\xC2\xAB" "jan\xC2\xBB"},
                      StoredCase{"{One} # {Two}", "OneTwo"},
                      StoredCase{"\"Proc. \" # conf # {, 2003}",
                                 "Proc. \xC2\xAB" "conf\xC2\xBB, 2003"},
                      StoredCase{"1984", "1984"},
                      StoredCase{"{The {\\TeX}book}", "The {\\TeX}book"},
                      StoredCase{"{Bront\xC3\xAB}", "Bront\xC3\xAB"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(LoaderTest, ListsKeepFileOrderAndPreambleKeepsItsParts)
{
    auto file = Load(
        "@comment{first}\n@comment{second}\n"
        "@string{a = \"x\"}\n@string{b = a # {y}}\n"
        "@preamble{\"\\def\\x{1}\" # \"\\def\\y{2}\"}\n"
        "@book{one, title={T1}}\n@misc{two, title={T2}}\n@misc{three, title={T3}}\n");
    ASSERT_EQ(file->entries.size(), 3u);
    EXPECT_EQ(file->entries[0]->key, "one");
    EXPECT_EQ(file->entries[2]->key, "three");
    ASSERT_EQ(file->strings.size(), 2u);
    EXPECT_EQ(file->strings[0]->name, "a");
    // The macro stays a marked name. Its value x is not put in, although it is defined just
    // before.
    EXPECT_EQ(file->strings[1]->value, StoredValue("\xC2\xAB" "a\xC2\xBBy"));
    ASSERT_EQ(file->comments.size(), 2u);
    EXPECT_EQ(file->comments[0]->text, "first");
    // Unlike the parts of a field, which run together, each part of a preamble becomes a line
    // ended by CR LF, so the parts can be told apart again when the file is written.
    EXPECT_EQ(file->preamble, "\\def\\x{1}\r\n\\def\\y{2}\r\n");
    EXPECT_EQ(file->base_name, "refs");
    EXPECT_EQ(file->read_only, 0);
}

TEST_F(LoaderTest, CrossrefMovesFirstAndTheLastOneWins)
{
    auto file = Load(
        "@inproceedings{a, author={A}, crossref={p1}, title={T}, crossref={p2}}\n"
        "@inproceedings{b, crossref={p1}, author={B}, title={T}}\n"
        "@inproceedings{c, author={C}, title={T}}\n");
    ASSERT_EQ(file->entries.size(), 3u);
    // The file has author, p1, title, p2. The last crossref goes to the front and the rest keeps
    // its order, so a crossref still stands between author and title; code that looks for the
    // first one finds p2.
    EXPECT_EQ(field_names(*file->entries[0]),
              (std::vector<std::string>{"crossref", "author", "crossref", "title"}));
    EXPECT_EQ(file->entries[0]->fields[0].value, "p2");
    EXPECT_EQ(field_names(*file->entries[1]),
              (std::vector<std::string>{"crossref", "author", "title"}));
    EXPECT_EQ(field_names(*file->entries[2]), (std::vector<std::string>{"author", "title"}));
}

TEST_F(LoaderTest, TypesTakeTheFirstSpellingMet)
{
    // Looking a name up enters it in the table, so this spelling is there before the file is read.
    TypeIndex("article");
    auto file = Load("@ARTICLE{k, title={T}}\n@Misc{m, note={n}}\n");
    EXPECT_EQ(TypeName(file->entries[0]->type), "article");
    // btparse gives entry types in lower case.
    EXPECT_EQ(TypeName(file->entries[1]->type), "misc");
    // Names of items that are not entries share the table with the entry types, at fixed indexes.
    EXPECT_EQ(TypeIndex("preamble"), kPreambleType);
}

TEST_F(LoaderTest, EntryWithoutKeyIsSkipped)
{
    auto file = Load("@misc{, title={T}}\n@misc{ok, title={T}}\n");
    // Only the record is left out, and the entry after it is read as usual.
    ASSERT_EQ(file->entries.size(), 1u);
    EXPECT_EQ(file->entries[0]->key, "ok");
}

TEST_F(LoaderTest, ParserMessagesAreCountedLabelledAndKept)
{
    auto file = Load("@article{good, title={T}}\n@article{bad, title = {T}, year = }\n"
                     "@misc{after, note={n}}\n");
    EXPECT_GT(file->error_count, 0);
    // The number is the line in the file: the year without a value stands in the second line,
    // after a good entry in the first.
    EXPECT_NE(file->load_messages.find("SYNTAX ERROR: line 2: "), std::string::npos)
        << file->load_messages;
    EXPECT_NE(file->load_messages.find("\r\n"), std::string::npos);
    EXPECT_TRUE(Reported("SYNTAX ERROR: line 2: "));
}

// The parser's recovery from an error keeps no memory from one file to
// the next: a broken file gives the same messages every time it loads,
// whatever was loaded before it.
TEST_F(LoaderTest, BrokenFileGivesTheSameMessagesEveryTimeItLoads)
{
    const std::string broken = "@misc{k, title = }\n";
    const std::string expected =
        "SYNTAX ERROR: line 1: found \"}\", expected one of: number, name (entry type, key, field, or macro "
        "name) or quoted string ({...} or \"...\")\r\n";
    // The second round would show anything the first recovery left behind. The whole text is
    // compared, so an additional message fails the test as much as a changed one.
    for (const char* name : {"first.bib", "again.bib"}) {
        auto file = Load(broken, name);
        EXPECT_EQ(file->error_count, 1) << name;
        EXPECT_EQ(file->load_messages, expected) << name;
    }
}

TEST_F(LoaderTest, ManyMessagesStopBeingKeptBeforeTheLimit)
{
    std::string text;
    // A message for such an entry takes about 140 bytes, so 400 of them come to some 56,000, far
    // more than the buffer holds.
    for (int i = 0; i < 400; ++i) text += "@misc{k" + std::to_string(i) + ", title = }\n";
    auto file = Load(text);
    // The text and its NUL fit the 8192-byte buffer.
    EXPECT_LT(file->load_messages.size(), kLoadMessagesSize);
    // Keeping must not stop early either: at most 300 bytes, about two messages, may stay unused.
    EXPECT_GT(file->load_messages.size(), kLoadMessagesSize - 300);
    EXPECT_TRUE(Reported("Too many errors/warnings, forget last messages."));
    // Counting goes on after the text is no longer kept, so the count can be relied on where the
    // messages are cut off.
    EXPECT_GE(file->error_count, 400);
}

TEST_F(LoaderTest, LongPreambleKeepsThePartsThatFitAndCountsAnError)
{
    // With its CR LF a long part takes 3002 bytes. Two make 6004, and the third would make 9006
    // and is dropped. The last part still fits, at 6011 bytes, so a part that is too long is
    // passed over and does not end the preamble. The drop counts as one error.
    std::string part(3000, 'p');
    auto file = Load("@preamble{{" + part + "} # {" + part + "} # {" + part + "} # {short}}\n");
    EXPECT_EQ(file->preamble, part + "\r\n" + part + "\r\nshort\r\n");
    EXPECT_TRUE(Reported("ERROR: Preamble too long in "));
    EXPECT_EQ(file->error_count, 1);
}

TEST_F(LoaderTest, ControlByteOfTheStoredFormMakesAnErrorNotAMacro)
{
    // Stored values mark macros with control bytes. Taken in unchanged, the b between these two
    // would look like a macro name, so the entry is refused and counted, and the next one still
    // loads.
    auto file = Load("@misc{k, title={a\x01" "b\x02}}\n@misc{ok, title={t}}\n");
    ASSERT_EQ(file->entries.size(), 1u);
    EXPECT_EQ(file->entries[0]->key, "ok");
    EXPECT_EQ(file->error_count, 1);
}

TEST_F(LoaderTest, FullNameTablesSkipEntriesInsteadOfEndingTheProgram)
{
    std::string text;
    // The table already holds kFirstEntryType names before the load. With kTypeTableSize new
    // types, the last kFirstEntryType of them find no room; each of those entries is skipped and
    // counts one error, which gives the two figures checked below.
    for (int i = 0; i < kTypeTableSize; ++i) text += "@type" + std::to_string(i) + "{k" +
                                                      std::to_string(i) + ", title={t}}\n";
    auto file = Load(text);
    EXPECT_EQ(TypeCount(), kTypeTableSize);
    EXPECT_EQ(file->entries.size(), static_cast<size_t>(kTypeTableSize - kFirstEntryType));
    EXPECT_EQ(file->error_count, kFirstEntryType);
    EXPECT_NE(file->load_messages.find("Type Table full"), std::string::npos);
}

// An entry of `fields` fields, one to a line after the first line.
std::string entry_of_fields(const char* key, int fields)
{
    std::string text = std::string("@misc{") + key;
    // The comma ends the line before, so field0 stands on the entry's second line and the closing
    // brace on a line of its own. Line numbers expected for such entries follow from this.
    for (int i = 0; i < fields; ++i) text += ",\n  field" + std::to_string(i) + " = {v" + std::to_string(i) + "}";
    return text + "\n}\n";
}

// btparse aborts, crashes or ends the process on these files (some of
// them BibTeX reads): each opens read-only with the entries before the
// place that stops the parser, and an error that names that place's line;
// the program and the parser for the next file live on. A file at the
// parser's field limit still loads whole.
TEST_F(LoaderTest, FilesThatStopTheParserOpenReadOnlyWithTheirLine)
{
    // Exactly at the limit, to pin down the boundary from the side that still works; the damaged
    // files below go beyond it.
    const std::string at_limit = entry_of_fields("limit", kParserFieldLimit);
    auto file = Load("@misc{first, note={n}}\n" + at_limit);
    ASSERT_EQ(file->entries.size(), 2u);
    EXPECT_EQ(file->entries[1]->fields.size(), static_cast<size_t>(kParserFieldLimit));
    EXPECT_EQ(file->error_count, 0) << file->load_messages;

    const struct {
        const char* name;
        std::string text;
        size_t entries_before;
        const char* where;  // the line and how the parser ended
        const char* why;    // the parser's own last words, what is there
    } damaged[] = {
        {"fields.bib", "@misc{first, note={n}}\n" + entry_of_fields("big", 100), 1,
         "FATAL ERROR: line 99: the BibTeX parser ended with exit code 1",
         "attrib/AST stack overflow btparse/src/bibtex.c(288)!\") on an item of more than 96 fields"},
        {"strings.bib", "@string{" + entry_of_fields("s", 100).substr(9), 0,
         "FATAL ERROR: line 97: the BibTeX parser ended with exit code 1", "on an item of more than 96 fields"},
        {"nul.bib", std::string("@misc{first, note={n}}\n@misc{k,\n  title = {ab") + '\0' + "cd}}\n", 1,
         "FATAL ERROR: line 3: the BibTeX parser was stopped by signal 6 (Aborted)",
         "zzcr_attr: Assertion"},
        // 15 bytes: a NUL in an entry that the end of the file leaves open.
        {"open-nul.bib", std::string("@a{key,t=\"xy#\0\"", 15), 0,
         "FATAL ERROR: line 1: the BibTeX parser was stopped by signal 6 (Aborted)", "zzcr_attr: Assertion"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        // Reports of the file before would otherwise satisfy the check at the end of the round.
        ReportedMessages().clear();
        const std::string path = WriteFile(c.name, c.text);
        auto file = LoadBibFile(path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->entries.size(), c.entries_before);
        EXPECT_GT(file->error_count, 0);
        EXPECT_NE(file->load_messages.find(c.where), std::string::npos) << file->load_messages;
        EXPECT_NE(file->load_messages.find(c.why), std::string::npos) << file->load_messages;
        EXPECT_TRUE(Reported(c.where));
    }
    // Four parser stops have gone before this load, and it must show no trace of them.
    auto good = Load("@misc{good, note={n}}\n", "good.bib");
    EXPECT_EQ(good->entries.size(), 1u);
    EXPECT_EQ(good->error_count, 0) << good->load_messages;
}

// BibTeX reads a file without an item as an empty database, and so does
// the loader: no message, nothing read-only, a save writes it back as it
// was.
TEST_F(LoaderTest, FileWithoutAnItemIsAnEmptyEditableDatabase)
{
    // No bytes, only line ends, and only free text: three ways to have no item.
    for (const std::string text : {"", "\n\n", "A note, no entries yet.\n"}) {
        SCOPED_TRACE(text);
        auto file = Load(text, "empty.bib");
        EXPECT_EQ(file->error_count + file->warning_count, 0) << file->load_messages;
        EXPECT_EQ(file->read_only, 0);
        EXPECT_TRUE(file->entries.empty());
        // Text outside items belongs to the file's source, so it comes back even when there are no
        // records at all.
        EXPECT_EQ(BibFileText(*file), text);
    }
}

TEST_F(LoaderTest, MissingFileIsReported)
{
    // Null is for a file that can't be opened. A file that opens but is broken gives a record with
    // errors.
    EXPECT_EQ(LoadBibFile((dir_ / "none.bib").string()), nullptr);
    EXPECT_TRUE(Reported("ERROR: Can't open file: "));
}

TEST_F(LoaderTest, UnwritableFileLoadsReadOnly)
{
    std::string path = WriteFile("ro.bib", "@misc{k, note={n}}\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // Permission bits do not stop root, for whom the file would rightly load as writable.
    if (access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights to write anyway";
    auto file = LoadBibFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->read_only, 1);
}

struct HostileCase {
    // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::string text;
};

std::string data_file(const char* name)
{
    // The path starts at the source tree, so it does not depend on the working directory. The
    // parameter list calls this while tests are being registered, when there is no test folder
    // yet.
    return ReadFileText(std::string(PELLIX_SOURCE_DIR) + "/apps/refkeep/tests/data/" + name);
}

class HostileInput : public BibTest, public ::testing::WithParamInterface<HostileCase> {};

// btparse itself ends the process (exit, abort) or crashes on some of
// these; the load must come back with a record, and the next file must
// still load as if nothing had happened.
TEST_P(HostileInput, LoadsWithoutCrashingAndLeavesTheParserUsable)
{
    auto file = Load(GetParam().text);
    ASSERT_NE(file, nullptr);
    // How many entries survive is left open, but a record without a key must not come out of
    // damaged input either.
    for (const auto& entry : file->entries) EXPECT_FALSE(entry->key.empty());
    // Two entries, so that a parser that stops after the first one is noticed too.
    auto good = Load("@misc{good, note={n}}\n@misc{two, note={n}}\n", "good.bib");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->entries.size(), 2u);
    EXPECT_EQ(good->error_count, 0) << good->load_messages;
}

// BinaryBytes gives its length, 14, because its first byte is a NUL that would otherwise end the
// text at once. PercentInSyntaxError has format directives in a broken entry: they must be handled
// as plain text when a message is put together.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileInput,
    ::testing::Values(HostileCase{"Empty", ""},
                      HostileCase{"UnclosedBrace", "@article{k, title={never closed\n"},
                      HostileCase{"BinaryBytes", std::string("\0\xff@{\x80\x01}\xfe@misc{", 14)},
                      HostileCase{"OnlyAt", "@@@@"},
                      HostileCase{"JunkOnly", "(preamble,({"},
                      HostileCase{"DeepBraces", "@misc{k, title=" + std::string(5000, '{') + "}"},
                      HostileCase{"LongValue", "@misc{k, title={" + std::string(200000, 'x') + "}}"},
                      HostileCase{"PercentInSyntaxError", "@article{k, title = {a} {%s%s%s%s%s%s%s%s}}\n"},
                      HostileCase{"FuzzParserGivesUp", data_file("parser-gives-up.bib")},
                      HostileCase{"FuzzPreambleAbort", data_file("preamble-abort.bib")},
                      HostileCase{"FuzzFormatCrash", data_file("format-crash.bib")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, PreambleWithAMacroPartKeepsItsName)
{
    // Valid BibTeX on which btparse's own value walker aborts.
    auto file = Load("@preamble{\"\\def\\x\" # m}\n");
    // The macro gets a line like any other part, as a bare name without marks. That m is defined
    // nowhere is no error.
    EXPECT_EQ(file->preamble, "\\def\\x\r\nm\r\n");
    EXPECT_EQ(file->error_count, 0);
}

TEST_F(LoaderTest, FileTheParserGivesUpOnCountsAnError)
{
    auto file = Load(data_file("parser-gives-up.bib"));
    // The parser's end shows up as an error on a record, not as a null result, so Load's own check
    // passes.
    EXPECT_GT(file->error_count, 0);
    EXPECT_NE(file->load_messages.find("FATAL ERROR"), std::string::npos) << file->load_messages;
}

// xampl.bib from TeX Live: every entry type and the month macros.
TEST_F(LoaderTest, TeXLiveExampleDatabaseLoadsWithoutErrors)
{
    FILE* pipe = popen("kpsewhich xampl.bib", "r");
    char line[4096] = "";
    if (pipe) {
        if (!fgets(line, sizeof line, pipe)) line[0] = '\0';
        pclose(pipe);
    }
    std::string path = line;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    // This covers a missing kpsewhich as well: popen still starts a shell then, and the shell
    // prints nothing to the pipe.
    if (path.empty()) GTEST_SKIP() << "xampl.bib not installed";
    auto file = LoadBibFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->error_count, 0) << file->load_messages;
    EXPECT_EQ(file->entries.size(), 36u);
    EXPECT_FALSE(file->preamble.empty());
    ASSERT_FALSE(file->strings.empty());
    EXPECT_EQ(file->strings[0]->name, "stoc-key");
}

}  // namespace
