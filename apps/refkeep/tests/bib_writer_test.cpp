#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/tests/bib_fixture.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/tests/rename_fault.h"
#include "apps/refkeep/tests/report_recorder.h"
#include "platform/owned_temporary.h"
#include "tests/program_kit/full_disk.h"

namespace {

struct WriteCase {
    const char* shown;    // stored value, markers as guillemets
    const char* written;  // its BibTeX form
    const char* warning;  // a report expected, or NULL
};

class WriteValueForm : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteValueForm, WritesBracedPartsAndBareMacros)
{
    ReportedMessages().clear();
    std::string out;
    WriteValue(StoredValue(GetParam().shown), out);
    EXPECT_EQ(out, GetParam().written);
    if (GetParam().warning) EXPECT_TRUE(Reported(GetParam().warning));
    else EXPECT_TRUE(ReportedMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, WriteValueForm,
    ::testing::Values(
        WriteCase{"", "{}", nullptr},
        WriteCase{"1984", "1984", nullptr},
        WriteCase{"1984a", "{1984a}", nullptr},
        WriteCase{"\xC2\xAB" "jan\xC2\xBB", "jan", nullptr},
        WriteCase{"Proc. \xC2\xAB" "conf\xC2\xBB, 2003", "{Proc. } # conf # {, 2003}", nullptr},
        WriteCase{"\xC2\xAB" "a\xC2\xBB\xC2\xAB" "b\xC2\xBB", "a # b", nullptr},
        WriteCase{"The {\\TeX}book", "{The {\\TeX}book}", nullptr},
        WriteCase{"a}b", "{a{}b}", "WARNING: not opened extra braces, prepended by brace."},
        WriteCase{"a{b", "{a{b}}", "WARNING: unclosed braces in saved string, close them"},
        WriteCase{"Bront\xC3\xAB", "{Bront\xC3\xAB}", nullptr}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

using WriterTest = BibTest;

// A file whose text could not be matched to what the parser read has no
// source and is written whole, each group of records in its block.
TEST_F(WriterTest, FileWithoutSourceWithOnlyEntriesStartsWithTheFirstEntry)
{
    auto file = Load("@misc{k, note = {n}, year = 1999}\n@book{b, title={T}}\n");
    file->source.clear();
    EXPECT_EQ(BibFileText(*file),
              "@misc{k,\n\tnote = {n},\n\tyear = 1999\n}\n@book{b,\n\ttitle = {T}\n}\n");
}

TEST_F(WriterTest, FileWithoutSourceHasItsSectionsInOrderWithPreamblePartsAsLines)
{
    auto file = Load(
        "@misc{k, journal = j}\n@string{j = {Journal}}\n"
        "@preamble{{\\def\\a{}} # \"\\def\\b{}\"}\n@comment{keep me}\n");
    file->source.clear();
    EXPECT_EQ(BibFileText(*file),
              "@COMMENT{keep me}\n\n"
              "@PREAMBLE{{\\def\\a{}}\n\t# {\\def\\b{}} }\n\n"
              "@STRING{j = {Journal}}\n\n"
              "@misc{k,\n\tjournal = j\n}\n");
}

TEST_F(WriterTest, ChangedEntryTypeIsWrittenInTheSpellingOfTheTable)
{
    TypeIndex("Article");
    auto file = Load("@ARTICLE{k, title={T}}\n");
    file->source.clear();
    file->entries[0]->key = "k2";
    EXPECT_EQ(BibFileText(*file), "@Article{k2,\n\ttitle = {T}\n}\n");
}

TEST_F(WriterTest, SavedFileLoadsBackToTheSameRecords)
{
    auto file = Load(
        "@string{acm = \"ACM\"}\n"
        "@inproceedings{x, crossref={p}, author = \"A. U. Thor and O. Ther\", "
        "booktitle = \"Proc. \" # acm # {, 2003}, pages = {1--10}, year = 2003}\n"
        "@proceedings{p, title={{The} Proceedings}, month = jan}\n");
    ASSERT_EQ(SaveBibFile(*file), 1);
    std::string first = BibFileText(*file);
    auto again = LoadBibFile(file->path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->error_count, 0) << again->load_messages;
    EXPECT_EQ(BibFileText(*again), first);
}

TEST_F(WriterTest, FirstSaveKeepsTheOldFileAsBackupLaterSavesDoNot)
{
    const std::string old_text = "@misc{old, note={n}}\n";
    auto file = Load(old_text);
    file->entries[0]->key = "new";
    file->modification_count = 3;
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_EQ(file->modification_count, 0);
    EXPECT_EQ(ReadFile(file->path + ".Backup"), old_text);
    EXPECT_EQ(ReadFile(file->path), "@misc{new, note={n}}\n");

    file->entries[0]->key = "newer";
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_EQ(ReadFile(file->path + ".Backup"), old_text);
    EXPECT_EQ(ReadFile(file->path), "@misc{newer, note={n}}\n");
}

TEST_F(WriterTest, NegativeModeMakesNoBackup)
{
    BackupMode = -1;
    auto file = Load("@misc{k, note={n}}\n");
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_FALSE(std::filesystem::exists(file->path + ".Backup"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(WriterTest, TimeStampedBackupTakesTheNextLetterWhenTheNameIsTaken)
{
    BackupMode = 2;
    auto file = Load("@misc{k, note={n}}\n");
    // Occupy the names of this second and of the next two minutes, so the
    // save cannot slip into a fresh second however busy the machine is.
    const std::string first = BackupName(*file, 0);
    const std::string base = first.substr(0, first.size() - std::strlen("YYYYMMDD-hhmmss"));
    std::vector<std::string> taken;
    for (std::time_t second = std::time(nullptr), end = second + 120; second <= end; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        taken.push_back(base + stamp);
        WriteFile(std::filesystem::path(taken.back()).filename().string(), "older run");
    }
    ASSERT_EQ(SaveBibFile(*file), 1);
    bool found = false;
    for (const std::string& name : taken) found |= ReadFile(name + "B") == "@misc{k, note={n}}\n";
    EXPECT_TRUE(found);
    for (const std::string& name : taken) EXPECT_EQ(ReadFile(name), "older run");
}

TEST_F(WriterTest, ReadOnlyFileIsRefused)
{
    auto file = Load("@misc{k, note={n}}\n");
    file->read_only = 1;
    file->modification_count = 1;
    EXPECT_EQ(SaveBibFile(*file), 0);
    EXPECT_TRUE(Reported("ERROR: ReadOnly Bib-file: "));
    EXPECT_EQ(file->modification_count, 1);
}

TEST_F(WriterTest, FailedWriteLeavesTheOldFileTheCountAndNoLeftovers)
{
    const std::string old_text = "@misc{k, note={n}}\n";
    auto file = Load(old_text);
    file->entries[0]->key = std::string(100, 'x');
    file->modification_count = 1;
    // A file size limit below the new text makes the write fail, even
    // for a user whom permissions do not stop.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    int result = SaveBibFile(*file);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Reported("ERROR: Can't open file: " + file->path + " (File too large)"));
    EXPECT_EQ(ReadFile(file->path), old_text);
    EXPECT_EQ(file->modification_count, 1);
    EXPECT_EQ(file->backup_done, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

// The temporary file of a save killed with SIGKILL, made the way a save
// makes it: its name, after its process has gone.
std::string temporary_of_a_killed_save(const std::filesystem::path& folder)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
        std::string name;
        if (pellix::platform::create_owned_temporary((folder / ".refkeep-").string(), &name) >= 0)
            (void)!write(pipe_fds[1], name.data(), name.size());
        raise(SIGKILL);
    }
    close(pipe_fds[1]);
    char name[4096];
    const ssize_t got = read(pipe_fds[0], name, sizeof name);
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    return got > 0 ? std::string(name, static_cast<size_t>(got)) : "";
}

TEST_F(WriterTest, TemporariesOfKilledSavesGoAtTheNextLoadAndSave)
{
    const std::string at_load = temporary_of_a_killed_save(dir_);
    ASSERT_TRUE(std::filesystem::exists(at_load));
    auto file = Load("@misc{k, note={n}}\n");
    EXPECT_FALSE(std::filesystem::exists(at_load));
    const std::string at_save = temporary_of_a_killed_save(dir_);
    ASSERT_TRUE(std::filesystem::exists(at_save));
    file->modification_count = 1;
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_FALSE(std::filesystem::exists(at_save));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 2);
}

// Another program changes the file between the load and the save (appends
// an entry, or changes a letter in place: same size, same file): the save
// refuses to write over it (the change would survive only in the backup)
// unless told to, and says why.
class OtherProgramsChange : public WriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OtherProgramsChange, IsNotWrittenOver)
{
    auto file = Load("@misc{mine, note={n}}\n");
    file->entries[0]->key = "edited";
    file->modification_count = 1;
    if (GetParam()) {
        std::ofstream(file->path, std::ios::app) << "@misc{appended, note={by another program}}\n";
    } else {
        std::fstream(file->path, std::ios::in | std::ios::out) << "@misc{mine, note={N}}\n";
        // Later by a whole second, whatever the file system's clock grain.
        const auto written = std::filesystem::last_write_time(file->path);
        std::filesystem::last_write_time(file->path, written + std::chrono::seconds(1));
    }
    const std::string on_disk = ReadFile(file->path);

    std::string failure;
    EXPECT_EQ(SaveBibFile(*file, &failure), 0);
    EXPECT_EQ(failure, "ERROR: Changed on disk since it was read, not overwritten: " + file->path);
    EXPECT_EQ(ReadFile(file->path), on_disk);
    EXPECT_EQ(file->modification_count, 1);

    const std::string copy = (dir_ / "elsewhere.bib").string();
    ASSERT_EQ(SaveBibFileCopy(*file, copy, &failure), 1);
    EXPECT_NE(ReadFile(copy).find("@misc{edited,"), std::string::npos);
    EXPECT_EQ(ReadFile(file->path), on_disk);

    ASSERT_EQ(SaveBibFile(*file, &failure, true), 1);
    EXPECT_NE(ReadFile(file->path).find("@misc{edited,"), std::string::npos);
    EXPECT_FALSE(ChangedOnDisk(*file)) << "the saved file is the record's again";
}

INSTANTIATE_TEST_SUITE_P(Changes, OtherProgramsChange, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Appended" : "SameSizeInPlace"; });

// A file with a second name is written in place: both names keep one
// file with the new text, the backup has the old text, and nothing else
// is left; a write that fails puts the old text back.
TEST_F(WriterTest, HardLinkedFileIsWrittenInPlaceAndKeepsItsLink)
{
    const std::string old_text = "@misc{old, note={n}}\n";
    auto file = Load(old_text);
    const std::string other = (dir_ / "other-name.bib").string();
    ASSERT_EQ(link(file->path.c_str(), other.c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(file->path.c_str(), &before), 0);

    file->entries[0]->key = std::string(200, 'k');
    file->modification_count = 1;
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved, small;
    getrlimit(RLIMIT_FSIZE, &saved);
    small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string failure;
    const int result = SaveBibFile(*file, &failure);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_NE(failure.find("(File too large)"), std::string::npos) << failure;
    EXPECT_EQ(ReadFile(other), old_text);

    file->entries[0]->key = "new";
    ASSERT_EQ(SaveBibFile(*file), 1);
    struct stat after;
    ASSERT_EQ(stat(file->path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(ReadFile(other), "@misc{new, note={n}}\n");
    EXPECT_EQ(ReadFile(file->path + ".Backup"), old_text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 3);
}

// A save onto a disk that fills up on its way names the full disk, as the
// suite's other writers do, and keeps the old file whole, whether the file
// is replaced or, having a second name, written in place. The full disk
// is a small file system of a run of its own: this case runs itself again
// there, once for each way.
TEST_F(WriterTest, ASaveOntoAFullDiskSaysDiskFullAndKeepsTheOldFile)
{
    const std::string old_text = "@misc{k, note={n}}\n";
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        const std::string path = std::string(full) + "/refs.bib";
        if (std::string(std::getenv("PELLIX_FULL_DISK_LINKED")) == "1") {
            ASSERT_EQ(link(path.c_str(), (std::string(full) + "/other-name.bib").c_str()), 0);
        }
        auto file = LoadBibFile(path);
        ASSERT_NE(file, nullptr);
        file->entries[0]->fields[0].value = std::string(256 * 1024, 'v');
        file->modification_count = 1;
        std::string failure;
        EXPECT_EQ(SaveBibFile(*file, &failure), 0);
        EXPECT_NE(failure.find(path + " (disk full (No space left on device))"), std::string::npos) << failure;
        EXPECT_EQ(file->modification_count, 1);
        return;
    }
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written in place" : "replaced");
        pellix::platform::ProcessOptions options;
        options.extra_env = {std::string("PELLIX_FULL_DISK_LINKED=") + (linked ? "1" : "0")};
        std::string why;
        const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
            "WriterTest.ASaveOntoAFullDiskSaysDiskFullAndKeepsTheOldFile", (dir_ / "full").string(),
            {{"refs.bib", old_text}}, 8192, options, &why);
        if (!run) GTEST_SKIP() << why;
        EXPECT_EQ(run->exit_code, 0) << run->output;
        std::map<std::string, std::string> kept{{"refs.bib", old_text}};
        if (linked) kept["other-name.bib"] = old_text;
        EXPECT_EQ(run->after, kept);
    }
}

// A save killed while it wrote a file in place left the file's old text
// in a kept copy: the next load names it and keeps the file read-only.
TEST_F(WriterTest, KeptCopyOfAKilledInPlaceSaveKeepsTheFileReadOnly)
{
    const std::string path = WriteFile("refs.bib", "@misc{half, note={n}}\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const pid_t child = fork();
    if (child == 0) raise(SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string kept = (dir_ / (".refkeep-" + std::to_string(child) + "-keep-" + std::to_string(st.st_ino))).string();
    std::ofstream(kept) << "@misc{whole, note={the old text}}\n";

    auto file = LoadBibFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_GT(file->error_count, 0);
    EXPECT_NE(file->load_messages.find("an interrupted save left the file's old text in " + kept),
              std::string::npos) << file->load_messages;
    EXPECT_TRUE(std::filesystem::exists(kept));
}

TEST_F(WriterTest, BackupThatCannotBeRemovedStopsTheSave)
{
    const std::string old_text = "@misc{k, note={n}}\n";
    auto file = Load(old_text);
    // A folder in the way of the backup name cannot be removed as a file.
    std::filesystem::create_directories(file->path + ".Backup/inside");
    file->modification_count = 1;
    EXPECT_EQ(SaveBibFile(*file), 0);
    EXPECT_TRUE(Reported("ERROR: Can't remove backup file: "));
    EXPECT_EQ(ReadFile(file->path), old_text);
    EXPECT_EQ(file->modification_count, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(WriterTest, SaveThroughASymbolicLinkKeepsTheLinkAndTheMode)
{
    auto real = WriteFile("real.bib", "@misc{k, note={n}}\n");
    chmod(real.c_str(), 0640);
    std::string link = (dir_ / "link.bib").string();
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    auto file = LoadBibFile(link);
    ASSERT_NE(file, nullptr);
    file->entries[0]->key = "viaLink";
    BackupMode = -1;
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(ReadFile(real).find("viaLink"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Saves stopped between naming the old file as its backup and renaming the
// new file in (killed there, or the rename failing with a disk error), one
// after another: the file keeps its old text, its backup never holds
// anything else, and the next whole save puts the new text in place with
// the old text as a backup of its own.
class StoppedSave : public WriterTest, public ::testing::WithParamInterface<RenameFault> {};

TEST_P(StoppedSave, KeepsTheOldTextUnderItsNameAndInTheBackup)
{
    const std::string old_text = "@misc{old, note={n}}\n";
    const std::string path = WriteFile("refs.bib", old_text);
    const std::string backup = path + ".Backup";
    for (int round = 0; round < 3; ++round) {
        auto file = LoadBibFile(path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->read_only, 0) << "round " << round;
        file->entries[0]->key = "new" + std::to_string(round);
        file->modification_count = 1;
        const int status = RunWithRenameFault(GetParam(), [&] { return SaveBibFile(*file); });
        if (GetParam() == RenameFault::kKills) {
            EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << " saved";
        }
        EXPECT_EQ(ReadFile(path), old_text) << "round " << round;
        if (std::filesystem::exists(backup)) {
            EXPECT_EQ(ReadFile(backup), old_text) << "round " << round;
        }
    }
    auto file = LoadBibFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->read_only, 0);
    file->entries[0]->key = "new";
    ASSERT_EQ(SaveBibFile(*file), 1);
    EXPECT_EQ(ReadFile(path), "@misc{new, note={n}}\n");
    EXPECT_EQ(ReadFile(backup), old_text);
    struct stat saved, kept;
    ASSERT_EQ(stat(path.c_str(), &saved), 0);
    ASSERT_EQ(stat(backup.c_str(), &kept), 0);
    EXPECT_NE(saved.st_ino, kept.st_ino);
    EXPECT_EQ(saved.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, StoppedSave, ::testing::Values(RenameFault::kKills, RenameFault::kFails),
                         [](const auto& info) { return info.param == RenameFault::kKills ? "Killed" : "RenameFails"; });

}  // namespace
