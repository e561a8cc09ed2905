/*
 * Checks Refkeep's command handling and value helpers without opening a window: splitting a line
 * into tokens, turning stored values into shown text, and ApplyCommand called with a null panel.
 * The command cases share a fixture that starts the parser, resets global settings and records the
 * questions asked. FileTable keeps its files from one command to the next. Several cases therefore
 * load files, change entries in memory, apply a second command, and then look at the table, the
 * reports and the files on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/file_lock.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/user_questions.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/value_rules.h"

namespace {

struct TokenCase {
    const char* line;
    std::vector<std::string> tokens;
};

class Tokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, SplitAtBlanksAndQuotes)
{
    std::vector<std::string> got;
    std::string token;
    // The returned position is where the next call goes on, and npos ends the loop. In "  a\tb  "
    // the trailing blanks must give npos, not an empty third token.
    size_t at = 0;
    while ((at = NextToken(GetParam().line, at, token)) != std::string::npos) got.push_back(token);
    EXPECT_EQ(got, GetParam().tokens);
}

// A quote groups words just where it opens a token. 'two words' becomes one token without its
// quotes, while the quote inside -d"/my docs/x.tex" does not hold the blank, so the text splits
// into two tokens that keep their quote marks. An unclosed quote runs to the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, Tokens,
    ::testing::Values(TokenCase{"", {}},
                      TokenCase{"  a\tb  ", {"a", "b"}},
                      TokenCase{"-d\"/my docs/x.tex\" 'two words' c", {"-d\"/my", "docs/x.tex\"", "two words", "c"}},
                      TokenCase{"\"/my docs/refs.bib\" -a", {"/my docs/refs.bib", "-a"}},
                      TokenCase{"'unclosed quote", {"unclosed quote"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct DisplayCase {
    std::string stored;
    std::string shown;
};

class Display : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(Display, MacrosShowAsGuillemetsAndTextAsUtf8)
{
    EXPECT_EQ(DisplayValue(GetParam().stored), GetParam().shown);
}

// The last two cases end in the same text: valid UTF-8 passes unchanged, while a lone EB byte is
// taken as one character and encoded as C3 AB. The literals are split after \xAB because the
// escape would otherwise take the c of conf as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Values, Display,
    ::testing::Values(DisplayCase{std::string("Proc. ") + MacroOpen + "conf" + MacroClose, "Proc. \xC2\xAB" "conf\xC2\xBB"},
                      DisplayCase{"Bront\xC3\xAB", "Bront\xC3\xAB"},
                      DisplayCase{"Bront\xEB", "Bront\xC3\xAB"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Display, TypedGuillemetsAreMarkers)
{
    // The expected value starts from a std::string so that the pluses join text. MacroOpen + "jan"
    // alone would be pointer arithmetic.
    EXPECT_EQ(StoredValue("\xC2\xAB" "jan\xC2\xBB 1"), std::string(1, MacroOpen) + "jan" + MacroClose + " 1");
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartBibParser();
        ReportedMessages().clear();
        // These settings are globals that a command changes and leaves changed, as -a and -b3 do
        // in the last case, so each case must start from known values.
        BackupMode = -1;
        BasePath.clear();
        AutoSaveOnDeactivate = false;
        dir_ = std::filesystem::path(getenv("HOME")) / "doc";
        std::filesystem::create_directories(dir_);
        AskUser = [this](const wxString& text, const wxString&, long, wxWindow*) {
            asked_.push_back(text.utf8_string());
            return wxOK;
        };
    }
    void TearDown() override
    {
        // Clearing the table also gives up the locks of its files, so a later case can open a.bib
        // at the same path for writing.
        FileTable.clear();
        StopBibParser();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (const auto& f : FileTable) paths.push_back(f->path);
        return paths;
    }

    std::filesystem::path dir_;
    std::vector<std::string> asked_;
};

TEST_F(Commands, NamesResolveAgainstTheBasePath)
{
    std::string a = Write("a.bib", "@misc{a, note={n}}\n");
    std::string b = Write("b.v2.bib", "@misc{b, note={n}}\n");
    std::string c = Write("C.BIB", "@misc{c, note={n}}\n");
    // The base is the directory of the document given with -d. There "a" finds a.bib, "b.v2.bib"
    // is taken as written, and the absolute path with the extension in capitals is accepted too.
    ApplyCommand("-d" + (dir_ / "paper.tex").string() + " a b.v2.bib " + c, nullptr);
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b, c}));
    EXPECT_TRUE(Reported("Check: " + a));
    // Here b.v2.bib exists, yet b.v2 is reported as missing: .bib is not added to this name, which
    // already has a dot.
    ApplyCommand("-d" + (dir_ / "paper.tex").string() + " b.v2", nullptr);
    EXPECT_TRUE(Reported("ERROR: Can't locate Bib-file: b.v2"));
}

TEST_F(Commands, NewCommandKeepsNamedFilesAndSavesAndClosesTheRest)
{
    std::string a = Write("a.bib", "@misc{a, note={n}}\n");
    std::string b = Write("b.bib", "@misc{b, note={n}}\n");
    ApplyCommand(a + " " + b, nullptr);
    ASSERT_EQ(FileTable.size(), 2u);
    // The address is kept to show later that the same object stayed in the table. A file read
    // again from disk would be another object and would have lost the edit.
    BibFile* kept = FileTable[0].get();
    kept->entries[0]->key = "unsaved";
    // Changing a key directly does not mark the file as modified, so the count is raised by hand.
    kept->modification_count = 1;
    FileTable[1]->entries[0]->key = "savedOnClose";
    FileTable[1]->modification_count = 1;
    ApplyCommand(a, nullptr);
    ASSERT_EQ(FileTable.size(), 1u);
    EXPECT_EQ(FileTable[0].get(), kept);
    EXPECT_EQ(kept->entries[0]->key, "unsaved");
    EXPECT_TRUE(Reported("Reused Bib file: " + a));
    EXPECT_TRUE(Reported("Close Unused Bib file: " + b));
    std::ifstream in(b);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("savedOnClose"), std::string::npos);
}

TEST_F(Commands, FilesBeforeDashIAreLeftOutButNotLost)
{
    std::string a = Write("a.bib", "@misc{a, note={n}}\n");
    std::string b = Write("b.bib", "@misc{b, note={n}}\n");
    ApplyCommand(a, nullptr);
    FileTable[0]->entries[0]->key = "changed";
    FileTable[0]->modification_count = 1;
    // Both files are named, but a stands before -i and so leaves the table. Its pending edit must
    // reach the disk on the way out.
    ApplyCommand(a + " -i " + b, nullptr);
    EXPECT_EQ(Paths(), std::vector<std::string>{b});
    std::ifstream in(a);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("changed"), std::string::npos);
}

TEST_F(Commands, FileWithParserErrorsOpensReadOnlyAndUnlocked)
{
    std::string bad = Write("bad.bib", "@misc{k, title = }\n@misc{ok, note={n}}\n");
    ApplyCommand(bad, nullptr);
    ASSERT_EQ(FileTable.size(), 1u);
    EXPECT_EQ(FileTable[0]->read_only, 1);
    EXPECT_EQ(FileTable[0]->loaded_with_errors, 1);
    EXPECT_EQ(FileTable[0]->lock_fd, -1);
    // With a change pending, the 0 from SaveBibFile cannot just mean that there was nothing to
    // save.
    FileTable[0]->modification_count = 1;
    EXPECT_EQ(SaveBibFile(*FileTable[0]), 0);
}

// A file the parser cannot read, handed over while another file holds an
// unsaved edit: the file opens read-only with an error that names its
// line, and the loaded file keeps its edit, unsaved and in the table.
TEST_F(Commands, DamagedFileHandedOverOpensReadOnlyAndTheEditLivesOn)
{
    std::string a = Write("a.bib", "@misc{a, note={n}}\n");
    std::string fields = "@misc{big";
    for (int i = 0; i < 100; ++i) fields += ",\n f" + std::to_string(i) + " = {v}";
    const struct {
        const char* name;
        std::string text;
        const char* line;
    } unreadable[] = {
        {"fields.bib", fields + "}\n", "FATAL ERROR: line 98: "},
        {"nul.bib", std::string("@misc{k,\n  title = {ab") + '\0' + "cd}}\n", "FATAL ERROR: line 2: "},
    };
    ApplyCommand(a, nullptr);
    ASSERT_EQ(FileTable.size(), 1u);
    BibFile* kept = FileTable[0].get();
    kept->entries[0]->key = "unsaved";
    kept->modification_count = 1;
    // Each round names a.bib and one damaged file, so the damaged file of the round before drops
    // out and the table holds two files again.
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        asked_.clear();
        std::string bad = Write(c.name, c.text);
        ApplyCommand(a + " " + bad, nullptr);
        ASSERT_EQ(Paths(), (std::vector<std::string>{a, bad}));
        EXPECT_EQ(FileTable[0].get(), kept);
        EXPECT_EQ(kept->entries[0]->key, "unsaved");
        EXPECT_EQ(kept->modification_count, 1);
        EXPECT_EQ(FileTable[1]->read_only, 1);
        EXPECT_NE(FileTable[1]->load_messages.find(c.line), std::string::npos) << FileTable[1]->load_messages;
    }
    std::ifstream in(a);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "@misc{a, note={n}}\n");
}

TEST_F(Commands, WritableFileIsLockedAgainstASecondRefkeep)
{
    std::string a = Write("a.bib", "@misc{a, note={n}}\n");
    ApplyCommand(a, nullptr);
    ASSERT_GE(FileTable[0]->lock_fd, 0);
    // The lock is refused even to a second attempt from the same process, which lets the case do
    // without another Refkeep. Clearing the table then frees it.
    EXPECT_EQ(LockBibFile(a), -1);
    FileTable.clear();
    int again = LockBibFile(a);
    EXPECT_GE(again, 0);
    close(again);
}

TEST_F(Commands, OptionsSetTheirSettings)
{
    ApplyCommand("-a -b3 -x", nullptr);
    EXPECT_TRUE(AutoSaveOnDeactivate);
    EXPECT_EQ(BackupMode, 3);
    EXPECT_TRUE(Reported("Unknown argument: -x"));
}

}  // namespace
