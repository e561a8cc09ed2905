/*
 * These cases pin down how the ini functions read, list and rewrite a settings file on disk. Each
 * one puts exact bytes into a file in a temporary folder of its own, calls the functions by path,
 * then compares the results or the file's bytes. Tables of rows carry most of the reading and
 * writing rules, so a new rule is usually one more row. The later cases turn to the file system:
 * modes, links, FIFOs, a full disk and several processes writing at once. Forked children leave
 * through _exit, because the folder belongs to the parent's fixture.
 */
#include "platform/ini.h"
#include "tests/program_kit/full_disk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pellix::platform;

namespace {

// Gives each case a fresh folder and the path of a test.ini in it that does not exist yet. Cases
// that need contents call put first; others rely on the file being absent.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string
        // that outlives the call.
        std::string base = (fs::temp_directory_path() / "ini-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        dir_ = base;
        path_ = (dir_ / "test.ini").string();
    }
    // Removes whatever the case left in the folder. A forked child must not get here, or it would
    // delete the folder under its parent.
    void TearDown() override { fs::remove_all(dir_); }

    void put(const std::string& text) const { put(path_, text); }
    // Binary mode keeps "\r\n" and a missing final newline as given. The stream is a temporary, so
    // it is flushed and closed at the end of the statement, before an ini function opens the file.
    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Reads the raw bytes back, so that a comparison also sees line ends and blanks.
    std::string get() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path dir_;
    std::string path_;
};

// Puts a '\r' before each '\n', so "a\nb\n" becomes "a\r\nb\r\n". The input must have bare
// newlines, as one that already has CRLF would get a second '\r'.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Nearly every line stands for one reading rule, and two cases share the text: changing a line
// means checking both the value rows and the key list.
const char* const kReadSample =
    "; a comment before everything\n"
    "orphan=before any section\n"
    "[Main]\n"
    "  Trimmed   =   spaced value   \n"
    "Quoted=\"  inner  \"\n"
    "Single='x'\n"
    "Mixed=\"x'\n"
    "K=a=b\n"
    "Inline=value ; not a comment\n"
    "dup=first\n"
    "DUP=second\n"
    ";commented=hidden\n"
    "noequals\n"
    "Empty=\n"
    "\n"
    "[main]\n"
    "late=from a repeated section\n"
    "[ Other ]\n"
    "x=1\n";

// Looks up section and key pairs in the sample, first with LF and then with CRLF ends. A '\r' left
// on a value would fail the second round.
TEST_F(IniTest, ReadsValuesAsTheProfileFunctionsDo) {
    struct Row {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // Names match without regard to case or outer blanks. One pair of matching quotes is taken
    // off, so 'x' gives x while "x' keeps both marks. The first '=' ends the key, so K=a=b gives
    // a=b. "late" is not found because only the first of the two main sections is searched, and an
    // empty value is distinct from a missing key.
    const Row rows[] = {
        {"MAIN", "trimmed", "spaced value"},
        {"main", "Quoted", "  inner  "},
        {"Main", "Single", "x"},
        {"Main", "Mixed", "\"x'"},
        {"Main", "K", "a=b"},
        {"Main", "Inline", "value ; not a comment"},
        {"Main", "dup", "first"},
        {"Main", "Empty", ""},
        {" Main ", " K ", "a=b"},
        {"Other", "x", "1"},
        {"Main", ";commented", std::nullopt},
        {"Main", "noequals", std::nullopt},
        {"Main", "late", std::nullopt},
        {"Main", "orphan", std::nullopt},
        {"Missing", "K", std::nullopt},
    };
    for (bool crlf : {false, true}) {
        put(crlf ? with_crlf(kReadSample) : kReadSample);
        for (const Row& row : rows)
            EXPECT_EQ(ini_value(path_, row.section, row.key), row.value)
                << (crlf ? "CRLF " : "LF ") << row.section << "/" << row.key;
    }
}

TEST_F(IniTest, ListsKeysAndSections) {
    for (bool crlf : {false, true}) {
        put(crlf ? with_crlf(kReadSample) : kReadSample);
        // Keys come in file order with the spelling of the file, and duplicates are all listed:
        // dup and DUP both appear. The comment line, the line without '=' and the key of the
        // repeated section do not.
        EXPECT_EQ(ini_key_names(path_, "main"),
                  (std::vector<std::string>{"Trimmed", "Quoted", "Single", "Mixed", "K", "Inline", "dup",
                                            "DUP", "Empty"}));
        EXPECT_EQ(ini_section_names(path_), (std::vector<std::string>{"Main", "Other"}));
        // The same keys in one reading, each with the value ini_value gives.
        const auto entries = ini_section_entries(path_, "main");
        // Nine entries match the nine names above. Comparing with ini_value means the DUP entry
        // has to carry "first", the value a lookup finds, and not "second" from its own line.
        ASSERT_EQ(entries.size(), 9u);
        for (const auto& [key, value] : entries)
            EXPECT_EQ(value, ini_value(path_, "Main", key.c_str()).value_or("?")) << key;
    }
    // A section or a file that is not there gives an empty list, not an error.
    EXPECT_TRUE(ini_key_names(path_, "Missing").empty());
    EXPECT_TRUE(ini_section_entries(path_, "Missing").empty());
    EXPECT_TRUE(ini_section_names((dir_ / "absent.ini").string()).empty());
}

// Checks the copy into a caller's buffer: what is stored, what is returned, and that nothing past
// the given size is touched.
TEST_F(IniTest, ReadStringCutsToTheCallersBuffer) {
    put("[S]\nv=abcdef\na=1\nbb=2\n");
    struct Row {
        const char* key;  // NULL: the key list
        std::size_t size;
        std::size_t returned;
        std::string stored;  // the bytes the call must store
    };
    using namespace std::string_literals;
    // A single value is cut to size - 1 bytes plus a NUL, and the NUL is not counted: abcdef in 6
    // bytes stores abcde and returns 5. A key list ends in two NULs. The whole list takes 8 bytes
    // and returns 7, leaving out the last NUL; when it is cut, the result is size - 2, so 7 bytes
    // return 5. Size 0 stores nothing.
    const Row rows[] = {
        {"v", 7, 6, "abcdef\0"s},
        {"v", 6, 5, "abcde\0"s},
        {"v", 1, 0, "\0"s},
        {"v", 0, 0, ""s},
        {"absent", 8, 4, "dflt\0"s},  // the default loses its trailing blanks
        {"absent", 3, 2, "df\0"s},
        {nullptr, 12, 7, "v\0a\0bb\0\0"s},
        {nullptr, 8, 7, "v\0a\0bb\0\0"s},
        {nullptr, 7, 5, "v\0a\0b\0\0"s},
        {nullptr, 6, 4, "v\0a\0\0\0"s},
        {nullptr, 2, 0, "\0\0"s},
    };
    for (const Row& row : rows) {
        char buffer[32];
        // The fill makes an overrun visible: the byte just after the expected ones must still be
        // 'X'. For size 0 that is the first byte of the buffer.
        std::memset(buffer, 'X', sizeof buffer);
        std::size_t n = ini_read_string(path_, "s", row.key, "dflt  ", buffer, row.size);
        std::string label = std::string(row.key ? row.key : "(list)") + " size " + std::to_string(row.size);
        EXPECT_EQ(n, row.returned) << label;
        // The length is passed because key lists hold NULs inside, where a plain C string
        // comparison would stop.
        EXPECT_EQ(std::string(buffer, row.stored.size()), row.stored) << label;
        EXPECT_EQ(buffer[row.stored.size()], 'X') << label << ": wrote past the buffer";
    }
    char sections[16];
    // With no section the section names are listed in the same double-NUL form. One name S takes 3
    // bytes and returns 2.
    EXPECT_EQ(ini_read_string(path_, nullptr, nullptr, nullptr, sections, sizeof sections), 2u);
    EXPECT_EQ(std::string(sections, 3), std::string("S\0\0", 3));
    // Empty values and empty defaults store just the NUL.
    put("[S]\nempty=\n");
    for (const char* key : {"empty", "absent"}) {
        char buffer[4] = {'X', 'X', 'X', 'X'};
        EXPECT_EQ(ini_read_string(path_, "s", key, "", buffer, sizeof buffer), 0u) << key;
        EXPECT_EQ(buffer[0], '\0') << key;
    }
}

// Runs one write per row and compares the whole file afterwards, so an unwanted change to any
// other line shows up as well.
TEST_F(IniTest, WritesChangeOnlyWhatTheyMust) {
    struct Row {
        const char* name;
        const char* before;  // NULL: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // A null value deletes the key, and a null key deletes the section. Replacing touches only the
    // first match, whereas deleting takes all duplicates or repeated sections: x=1, X=2, y=3
    // becomes y=3. A new key goes after the section's last entry, before the blank line and the
    // comment that lead to the next section. A value with outer blanks or quotes is written inside
    // double quotes, so that reading gives it back whole.
    const Row rows[] = {
        {"replace in place", "[A]\nx=1\ny=2\n", "a", "X", "9", "[A]\nx=9\ny=2\n"},
        {"key spelling and spacing kept", "[A]\n  Key = old \n", "A", "key", "new", "[A]\n  Key = new\n"},
        {"new key after the section's last entry",
         "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        {"new key into an empty section", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        {"new section at the end", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"new file", nullptr, "A", "k", "v", "[A]\nk=v\n"},
        {"CRLF kept on replace", "[A]\r\nx=1\r\ny=2\r\n", "A", "x", "5", "[A]\r\nx=5\r\ny=2\r\n"},
        {"CRLF for a new key", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"only the first of a repeated section", "[A]\nx=1\n[a]\nx=2\n", "A", "x", "3", "[A]\nx=3\n[a]\nx=2\n"},
        {"first duplicate replaced", "[A]\nx=1\nx=2\n", "A", "x", "3", "[A]\nx=3\nx=2\n"},
        {"blanks and quotes survive", "[A]\n", "A", "k", " 'q' ", "[A]\nk=\" 'q' \"\n"},
        {"other lines byte for byte",
         "top=1\n;c\n[A] \nodd line\n  x =1\t\n\n[B]\ny=2\n", "A", "new", "n",
         "top=1\n;c\n[A] \nodd line\n  x =1\t\nnew=n\n\n[B]\ny=2\n"},
        {"delete a key and its duplicates", "[A]\nx=1\nX=2\ny=3\n[B]\nx=4\n", "A", "x", nullptr,
         "[A]\ny=3\n[B]\nx=4\n"},
        {"delete an absent key", "[A]\ny=3\n", "A", "x", nullptr, "[A]\ny=3\n"},
        {"delete a section and its repeats", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "A", nullptr, nullptr,
         "[B]\ny=2\n"},
        {"delete from no file", nullptr, "A", "x", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        // Each row starts without a file. Otherwise a row whose "before" is null would find the
        // result of the row above it.
        fs::remove(path_);
        if (row.before)
            put(row.before);
        std::string error;
        // Deleting something that is not there counts as success, and it must not create a file.
        EXPECT_TRUE(ini_write_string(path_, row.section, row.key, row.value, &error)) << row.name << ": " << error;
        if (row.after)
            EXPECT_EQ(get(), row.after) << row.name;
        else
            EXPECT_FALSE(fs::exists(path_)) << row.name;
    }
}

// Writes values that reading would otherwise trim or unquote and expects them back exactly. The
// file is kept between rounds, so from the second value on each write replaces the previous one.
TEST_F(IniTest, WrittenValuesReadBackUnchanged) {
    const char* const values[] = {"plain", "", "  padded  ", "\"quoted\"", "'single'", "a=b", "; x", "\"", "\t"};
    for (const char* value : values) {
        ASSERT_TRUE(ini_write_string(path_, "S", "k", value));
        EXPECT_EQ(ini_value(path_, "S", "k"), std::string(value)) << "[" << value << "]";
    }
}

// A name or value that could not be stored as one line of its own has to be refused with an error
// text, leaving the file as it was.
TEST_F(IniTest, RefusesNamesAndValuesThatWouldInjectLines) {
    const std::string original = "[A]\nx=1\n";
    struct Row {
        const char* section;
        const char* key;
        const char* value;
    };
    // Written as it stands, the first value would take three lines and add a section header and a
    // VM key. A ']' would end the header early, a '=' would move the end of the key, and a key
    // starting with '[' or ';' would read as a header or a comment. Blank or null names are
    // refused too.
    const Row rows[] = {
        {"LKD", "VM", "a\n[LKD]\nVM=/tmp"},
        {"A", "x", "a\rb"},
        {"A]B", "x", "1"},
        {"A\nB", "x", "1"},
        {"  ", "x", "1"},
        {nullptr, "x", "1"},
        {"A", "k=v", "1"},
        {"A", "a\nb", "1"},
        {"A", "[LKD]", "1"},
        {"A", ";x", "1"},
        {"A", " ", "1"},
    };
    for (const Row& row : rows) {
        put(original);
        std::string error;
        EXPECT_FALSE(ini_write_string(path_, row.section, row.key, row.value, &error))
            << (row.section ? row.section : "(null)") << "/" << row.key;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(get(), original);
    }
    EXPECT_EQ(ini_section_names(path_), std::vector<std::string>{"A"});
}

// Writing through a symbolic link has to change the target while the link stays a link, and the
// target's permission bits must survive.
TEST_F(IniTest, KeepsModeAndFollowsLinks) {
    fs::create_directory(dir_ / "real");
    std::string real = (dir_ / "real" / "target.ini").string();
    put(real, "[A]\nx=1\n");
    // The mode is set explicitly because the umask affects what file creation gives. 0640 differs
    // from both 0600 and 0644, so a file remade with either of those modes would be noticed.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, path_);

    ASSERT_TRUE(ini_write_string(path_, "A", "x", "2"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ini_value(real, "A", "x"), "2");
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

TEST_F(IniTest, NonRegularFilesAreNeitherHangsNorOverwritten) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A plain
    // open in the reader would therefore hang the suite.
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(ini_value(path_, "A", "x"), std::nullopt);  // must not block on the FIFO
    std::string error;
    EXPECT_FALSE(ini_write_string(path_, "A", "x", "1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_fifo(path_));

    std::string folder = (dir_ / "folder.ini").string();
    fs::create_directory(folder);
    EXPECT_FALSE(ini_write_string(folder, "A", "x", "1"));
    EXPECT_TRUE(fs::is_directory(folder));
}

// A settings file written onto a full disk: the write fails naming the
// file and the cause, a full disk as "disk full", and the file keeps its
// older settings. The full disk is a small file system of a run of its
// own: this case runs itself again there.
TEST_F(IniTest, AWriteOntoAFullDiskSaysDiskFullAndKeepsTheOlderFile) {
    // The same map describes the files handed to the run and those expected afterwards, which is
    // how the unchanged s.ini is checked.
    const std::map<std::string, std::string> older{{"s.ini", "[A]\nx=1\n"}};
    // Inside the second run the folder is set: this branch does the real check and returns, so
    // that the case does not start yet another run.
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        const std::string path = std::string(full) + "/s.ini";
        std::string error;
        EXPECT_FALSE(ini_write_string(path, "A", "x", "2", &error));
        EXPECT_EQ(error, "Can't write " + path + ": disk full (No space left on device)");
        return;
    }
    std::string why;
    const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
        "IniTest.AWriteOntoAFullDiskSaysDiskFullAndKeepsTheOlderFile", (dir_ / "full").string(), older, 0, {}, &why);
    // Without a full disk to run on the case is skipped with the reason, not failed.
    if (!run) GTEST_SKIP() << why;
    // A failed expectation in the inner run reaches this process only as its exit code, so the
    // output is shown with it.
    EXPECT_EQ(run->exit_code, 0) << run->output;
    EXPECT_EQ(run->after, older);
}

// Writers in several processes, each adding its own keys: the lock around
// read-change-rename keeps every key.
TEST_F(IniTest, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
                // The write stands before "&& ok", so one failed write is remembered but does not
                // stop the ones that follow.
                ok = ini_write_string(path_, "S", key.c_str(), key.c_str()) && ok;
            }
            // _exit skips the fixture's TearDown and the rest of the test program, which the child
            // inherited through fork.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Four writers with 25 keys each must leave 100 keys. If two writers read the same older file,
    // the later rename would drop the other's key and the count would fall short.
    EXPECT_EQ(ini_key_names(path_, "S").size(), static_cast<std::size_t>(kWriters * kKeys));
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
            EXPECT_EQ(ini_value(path_, "S", key.c_str()), key);
        }
    // Only test.ini itself may be in the folder: no lock file or temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

// Two spellings of one file (absolute, and relative to the working folder)
// must share the lock, or concurrent writers lose keys.
TEST_F(IniTest, WritersSpellingThePathDifferentlyShareTheLock) {
    constexpr int kKeys = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the child changes its working folder, so the relative name below means the same
        // file while the parent's own folder stays as it was.
        bool ok = chdir(dir_.c_str()) == 0;
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "rel" + std::to_string(k);
            ok = ini_write_string("test.ini", "S", key.c_str(), "1") && ok;
        }
        _exit(ok ? 0 : 1);
    }
    bool ok = true;
    // The "." in the middle gives a path text that differs from path_ too, so a lock named after
    // the unresolved text would not match.
    std::string spelled = (dir_ / "." / "test.ini").string();
    for (int k = 0; k < kKeys; ++k) {
        std::string key = "abs" + std::to_string(k);
        ok = ini_write_string(spelled, "S", key.c_str(), "1") && ok;
    }
    // The parent waits only after its own writes, so that both loops can overlap. All 80 keys must
    // then be there.
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ini_key_names(path_, "S").size(), static_cast<std::size_t>(2 * kKeys));
}

}  // namespace
