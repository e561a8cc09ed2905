// The system operators, run as PostScript text.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "filter_test_support.h"
#include "ps/optparam.h"

using namespace pstest;

namespace {

// Fixture for tests that run PostScript text with RunText, which returns the error code or 0, and
// compare the operand stack as text, bottom element first. Setting PS_ocount to 0 empties that
// stack; tests do so between runs so that leftovers of one program, above all of a failed one, do
// not reach the next comparison.
class SystemOps : public Streams {
protected:
    void SetUp() override {
        Streams::SetUp();
        PS_ocount = 0;
    }
};

// A 256-byte table marking the letters a-z as word characters.
const char* kLetters = "256 string 97 1 122 { 1 index exch 1 put } for ";

struct StackCase {
    std::string program;
    std::string stack;
};

TEST_F(SystemOps, TextHelpers) {
    // findword takes a string, an index and a word table, and gives start, end (exclusive) and
    // whether the run is a word. In (ab cd), index 4 lies in "cd", hence 3 5 true, and index 2 is
    // the blank, hence 2 3 false. Indexes outside the string are moved to its nearest character:
    // -7 acts as 0, and 9 in a string of four acts as 3.
    const StackCase cases[] = {
        {std::string("(ab cd) 4 ") + kLetters + "findword", "3 5 true"},
        {std::string("(ab cd) 2 ") + kLetters + "findword", "2 3 false"},
        {std::string("(ab cd) -7 ") + kLetters + "findword", "0 2 true"},
        {std::string("(ab  ) 9 ") + kLetters + "findword", "2 4 false"},
        {"(abc) 256 string 0 1 255 { 1 index exch dup 1 add 255 and put } for translatechars", "(bcd)"},
        // UTF-8 decoded into a 16-bit destination, then encoded back.
        {"3 unistring (a\\303\\251\\342\\202\\254) 2 translatechars+ dup length exch dup 2 get exch 1 get",
         "3 8364 233"},
        {"8 string (\\303\\251x) 2 translatechars+", "(\xE9x)"},
        // A 16-bit map gives 16-bit codes, written as UTF-8; one that no
        // longer fits ends the copy.
        {"2 string (\\254) 256 unistring dup 16#AC 16#20AC put translatechars+", "()"},
        {"3 string (\\254) 256 unistring dup 16#AC 16#20AC put translatechars+", "(\xE2\x82\xAC)"},
        // Mode 1 writes characters from 128 on as UTF-8; a 16-bit source
        // gives its low bytes.
        {"4 string (a\\351) 1 translatechars+", "(a\xC3\xA9)"},
    };
    for (const StackCase& c : cases) {
        PS_ocount = 0;
        EXPECT_EQ(RunText(c.program), 0) << c.program;
        EXPECT_EQ(Stack(), c.stack) << c.program;
    }
}

TEST_F(SystemOps, TableOperandsOfTheWrongSizeAreRangeErrors) {
    // The table is looked up by byte value, and 255 entries are one short of covering them all.
    EXPECT_EQ(RunText("(ab) 0 255 string findword"), PSE_rangecheck);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(ab) 255 string translatechars"), PSE_rangecheck);
    PS_ocount = 0;
    EXPECT_EQ(RunText("2 string (ab) 10 string translatechars+"), PSE_rangecheck);
}

TEST_F(SystemOps, EnvironmentAndTime) {
    ::unsetenv("PELLIX_SURELY_UNSET");
    // The programs show the shape of results that change with time: 6 array astore needs six
    // values from daytime, and the last character from gettime is a newline, code 10.
    const StackCase cases[] = {
        {"10 string (PELLIX_SURELY_UNSET) getenv", "false"},
        {"(PELLIX_T) (v1) setenv 10 string (PELLIX_T) getenv", "(v1) true"},
        {"daytime 6 array astore length", "6"},
        {"gettime dup length 1 sub get", "10"},
        {"version", ""},
    };
    for (const StackCase& c : cases) {
        PS_ocount = 0;
        // The version case is the one expected to fail, so its stack is not compared.
        int32_t expected = c.program == "version" ? PSE_unregistered : 0;
        EXPECT_EQ(RunText(c.program), expected) << c.program;
        if (!expected) {
            EXPECT_EQ(Stack(), c.stack) << c.program;
        }
    }
    PS_ocount = 0;
    // Relies on the loop above having set PELLIX_T to v1, whose two characters do not fit a string
    // of one.
    EXPECT_EQ(RunText("1 string (PELLIX_T) getenv"), PSE_rangecheck);
}

TEST_F(SystemOps, FilesAndFolders) {
    std::string folder = TempFolder("sysfiles");
    std::string deep = folder + "/a/b/c";
    // None of a, b and c exists yet, so one mkdir has to create the parents too.
    ASSERT_EQ(RunText("(" + deep + ") mkdir"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    std::ofstream(folder + "/one") << "x";
    ASSERT_EQ(RunText("(" + folder + "/one) (" + folder + "/two) renamefile"), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/two"));
    ASSERT_EQ(RunText("(" + folder + "/two) deletefile"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/two"));
    EXPECT_EQ(RunText("(" + folder + "/two) deletefile"), PSE_ioerror);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(" + folder + "/none) (" + folder + "/x) renamefile"), PSE_ioerror);
    PS_ocount = 0;
    std::string before = std::filesystem::current_path();
    // The second chdir names a folder that does not exist. It raises no error and leaves the
    // working directory alone, so both getcwd calls give the same path.
    ASSERT_EQ(RunText("(" + deep + ") chdir 300 string getcwd (/nonexistent/pellix) chdir 300 string getcwd"), 0);
    // The working directory belongs to the whole process; it is put back before the comparison so
    // that later tests start where they expect to.
    std::filesystem::current_path(before);
    // getcwd reports a path with symbolic links resolved, so the expected one is resolved as well.
    std::string real = std::filesystem::canonical(deep);
    EXPECT_EQ(Stack(), "(" + real + ") (" + real + ")");
}

TEST_F(SystemOps, Type1EncryptionRoundTripsAndKeepsTheKey) {
    // Both operators work on s in place and return the string and the final key. Type 1 encryption
    // derives each next key from the cipher byte, which both directions see, so the two final keys
    // must be equal.
    ASSERT_EQ(RunText("/s (Pellix charstring) def s 55665 type1encrypt /k exch def pop "
                      "s 55665 type1decrypt k eq exch (Pellix charstring) eq"), 0);
    EXPECT_EQ(Stack(), "true true");
}

// Commands a charstring walk met, as text: numbers before a command are
// kept on the stack by the walk and collected here.
TEST_F(SystemOps, Type1ForallWalksACharstringWithoutChangingIt) {
    // Plain: lenIV 4 bytes of zero, then 10 20 rmoveto (21), 300 hsbw... as
    // bytes: 149 159 21 and 12 16 (callothersubr, 48) and 255 <0 0 1 0> (256)
    // endchar (14).
    ASSERT_EQ(RunText("/plain <00000000 959F15 0C10 FF00000100 0E> def "
                      "/cs plain length string def cs 0 plain putinterval cs 4330 type1encrypt pop pop "
                      "/saved cs dup length string copy def "
                      "/walked 20 array def /n 0 def "
                      "/rec { counttomark array astore exch pop walked n 3 -1 roll put /n n 1 add def mark } def "
                      "mark cs 4 { rec } type1forall pop cs saved eq n "
                      "walked 0 get aload pop walked 1 get aload pop walked 2 get aload pop"), 0);
    // First comes the comparison with the saved copy, then the three commands counted. Bytes 149
    // and 159 stand for 149 - 139 = 10 and 159 - 139 = 20, so the first record is 10 20 21. The
    // escape 12 16 is reported as 32 + 16 = 48, and 255 starts a four-byte number, here 256, in
    // front of 14.
    EXPECT_EQ(Stack(), "true 3 10 20 21 48 256 14");
}

TEST_F(SystemOps, Type1ForallWithADictionary) {
    // lenIV -1: the charstring is in clear.
    ASSERT_EQ(RunText("<959F15 0E> -1 << 21 { (moveto) } /Default { (other) exch } >> type1forall"), 0);
    EXPECT_EQ(Stack(), "10 20 (moveto) (other) 14");
    PS_ocount = 0;
    // With neither an entry for 14 nor a /Default the walk fails; in the next program the entry
    // exists but is not a procedure.
    EXPECT_EQ(RunText("<0E> -1 << >> type1forall"), PSE_undefined);
    PS_ocount = 0;
    EXPECT_EQ(RunText("<0E> -1 << 14 5 >> type1forall"), PSE_typecheck);
    PS_ocount = 0;
    // exit ends the walk after the first of three commands, leaving its 14, and the program goes
    // on with 1.
    ASSERT_EQ(RunText("<0E0E0E> -1 { exit } type1forall 1"), 0);
    EXPECT_EQ(Stack(), "14 1");
}

TEST_F(SystemOps, IdeaOperatorsRoundTrip) {
    // Leaves a 16-bit string of eight elements, 1 to 8, on the stack; each dup keeps it there for
    // the next put.
    const char* key = "8 unistring dup 0 1 put dup 1 2 put dup 2 3 put dup 3 4 put "
                      "dup 4 5 put dup 5 6 put dup 6 7 put dup 7 8 put";
    // The result is the first 10 bytes; deciphering needs the whole blocks.
    ASSERT_EQ(RunText(std::string("/k ") + key + " def /c 16 string def c (0123456789) k iencrypt length "
                      "16 string c k idecrypt 0 10 getinterval"), 0);
    EXPECT_EQ(Stack(), "10 (0123456789)");
    PS_ocount = 0;
    // IDEA works on blocks of 8 bytes, so 10 bytes of text need a destination of 16; 15 is too
    // short. The key must have eight elements, so seven are refused as well.
    EXPECT_EQ(RunText(std::string("15 string (0123456789) ") + key + " iencrypt"), PSE_rangecheck);
    PS_ocount = 0;
    EXPECT_EQ(RunText("16 string (0123456789) 7 unistring iencrypt"), PSE_rangecheck);
}

// Registered before any test runs: another test fills the table to its limit.
int32_t option_value = 5;
// The size registered with it is 8 including the closing zero, so a longer value is cut to seven
// characters: (longer than eight) is kept as (longer ).
char option_text[8] = "abc";
// The initialiser does the registering, as part of static initialisation; the test asserts the
// flag to make sure both names were accepted.
const bool options_registered = PS_RegisterOptParam("PellixTestInt", &option_value) > 0 &&
                                PS_RegisterStringParam("PellixTestText", option_text, sizeof option_text) > 0;

TEST_F(SystemOps, OptionParameters) {
    ASSERT_TRUE(options_registered);
    ASSERT_EQ(RunText("/PellixTestInt getoptparam /PellixTestInt 9 setoptparam "
                      "/PellixTestText (longer than eight) setoptparam /PellixTestText getoptparam"), 0);
    // The 5 is the initial value, read before the program sets 9, so nothing may change the
    // parameter before this test. The new value shows up in option_value itself, as the operators
    // work through the registered address.
    EXPECT_EQ(Stack(), "5 (longer )");
    EXPECT_EQ(option_value, 9);
    PS_ocount = 0;
    EXPECT_EQ(RunText("/PellixTestInt (x) setoptparam"), PSE_undefinedresult);
    PS_ocount = 0;
    EXPECT_EQ(RunText("/PellixNoSuchParam getoptparam"), PSE_undefined);
}

}  // namespace

namespace {

// Reads one value with Python's configparser, as a check independent of the operators under test.
// The arguments are put in single quotes, which keeps backslashes intact but means they must not
// contain a single quote. Interpolation is off so that a percent sign stays literal, and no
// newline is printed, so the text can be compared exactly.
std::string python_read(const std::string& path, const std::string& section, const std::string& key) {
    std::string command = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
                          "c.read(sys.argv[1]); print(c[sys.argv[2]][sys.argv[3]], end='')\" '" +
                          path + "' '" + section + "' '" + key + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST_F(SystemOps, ProfileStringsReadBackWithConfigparser) {
    std::string file = TempFolder("profile") + "/test.ini";
    // The last lookup spells section and key in a different case from the one written, and must
    // still find the value.
    ASSERT_EQ(RunText("(" + file + ") (Fonts) (Main) (cmr10 at 12pt) setprofilestring "
                      "(" + file + ") (Fonts) (Extra) (x) setprofilestring "
                      "(" + file + ") (Fonts) (Extra) () setprofilestring "
                      "(" + file + ") (fonts) (MAIN) 40 string getprofilestring"), 0);
    EXPECT_EQ(Stack(), "(cmr10 at 12pt)");
    EXPECT_EQ(python_read(file, "Fonts", "Main"), "cmr10 at 12pt");
    EXPECT_EQ(python_read(file, "Fonts", "Extra"), "");
}

TEST_F(SystemOps, ProfileListsAreSearchedInOrderAndKeysReportedOnce) {
    std::string folder = TempFolder("profiles");
    std::ofstream(folder + "/a.ini") << "[S]\nk1=a1\nk2=a2\n";
    std::ofstream(folder + "/b.ini") << "[S]\nK2=b2\nk3=b3\n";
    // A semicolon separates the files, and the first file that has the key wins: k2 gives a2, not
    // b2. Key names match regardless of case, so K2 in the second file is not reported again.
    std::string list = folder + "/a.ini;" + folder + "/b.ini";
    ASSERT_EQ(RunText("(" + list + ") (S) (k3) 10 string getprofilestring "
                      "(" + list + ") (S) (k2) 10 string getprofilestring "
                      "(" + list + ") (S) () 20 string getprofilestring length "
                      "(" + list + ") (S) { 3 string copy } 10 string profilestringforall"), 0);
    EXPECT_EQ(Stack(), "(b3) (a2) 6 (k1) (k2) (k3)");
    PS_ocount = 0;
    ASSERT_EQ(RunText("(" + list + ") (S) { exit } 10 string profilestringforall 7"), 0);
    EXPECT_EQ(Stack(), "(k1) 7");
    PS_ocount = 0;
    ASSERT_EQ(RunText("(" + folder + "/a.ini) (S) () () setprofilestring "
                      "(" + folder + "/a.ini) (S) (k1) 10 string getprofilestring"), 0);
    EXPECT_EQ(Stack(), "()");
}

TEST_F(SystemOps, RegistryIsAnIniFileWithASectionPerKey) {
    // C++ and PostScript each halve the backslashes, so four in the source become one in the
    // value. The two successful queries leave a string and true; the unknown name leaves just
    // false, and so does setting a value with 7 in place of the root key.
    ASSERT_EQ(RunText("(C:\\\\tex) 16#80000001 (Software\\\\Pellix) RegSetValue "
                      "(1.0) (Version) 16#80000001 (Software\\\\Pellix) RegSetValueEx "
                      "40 string 16#80000001 (Software\\\\Pellix) RegQueryValue "
                      "40 string (Version) 16#80000001 (Software\\\\Pellix) RegQueryValueEx "
                      "40 string (None) 16#80000001 (Software\\\\Pellix) RegQueryValueEx "
                      "(x) 7 (Software) RegSetValue"), 0);
    EXPECT_EQ(Stack(), "true true (C:\\tex) true (1.0) true false false");
    std::string registry = std::string(getenv("XDG_CONFIG_HOME")) + "/Pellix/registry.ini";
    // The root number 16#80000001 appears as HKEY_CURRENT_USER in the section name. configparser
    // ignores the case of keys, so "version" finds Version.
    EXPECT_EQ(python_read(registry, "HKEY_CURRENT_USER\\Software\\Pellix", "version"), "1.0");
    PS_ocount = 0;
    EXPECT_EQ(RunText("1 string 16#80000001 (Software\\\\Pellix) RegQueryValue"), PSE_rangecheck);
}

TEST_F(SystemOps, ShellServices) {
    std::string windows = std::string(getenv("XDG_CONFIG_HOME")) + "/Pellix";
    // For an existing path GetVolumeInformation leaves five values and true; the roll moves true
    // below them so that they can be dropped. A missing path leaves just false.
    ASSERT_EQ(RunText("200 string GetWindowsDirectory (/) GetVolumeInformation 6 1 roll pop pop pop pop pop "
                      "(/nonexistent/pellix) GetVolumeInformation "
                      "10 string (/nonexistent/pellix/f.pdf) () FindExecutable exch pop "
                      "(open) (/nonexistent/pellix/f.pdf) () () 0 shellexecute "
                      "(print) (/) () () 0 shellexecute 437 consolecodepage"), 0);
    // The two 2s are the results for the missing file from FindExecutable and shellexecute, and 31
    // is the answer to the print verb. 65001, the UTF-8 code page, comes back although 437 was
    // given.
    EXPECT_EQ(Stack(), "(" + windows + ") true false 2 2 31 65001");
    PS_ocount = 0;
    EXPECT_EQ(RunText("3 string GetWindowsDirectory"), PSE_rangecheck);
}

TEST_F(SystemOps, LokadisOperators) {
    // The two file names depend on the installation, so just their type is checked.
    ASSERT_EQ(RunText("20 string (NoSuchKeyForPellix) (NoSuchSection) LKDValue length TEXMF.INI type Pellix.INI type"),
              0);
    EXPECT_EQ(Stack(), "0 stringtype stringtype");
}

}  // namespace

namespace {

// Stand-ins for xdg-open and xdg-mime first in PATH, recording their
// arguments one per line.
class ShellStandIns : public SystemOps {
protected:
    // The base class goes first, since the temporary folder comes from it. The folder is put in
    // front of the old PATH, not in its place, because the scripts still need mv and the shell's
    // other programs.
    void SetUp() override {
        SystemOps::SetUp();
        folder_ = TempFolder("xdg");
        // The record is renamed into place whole.
        write_script("xdg-open", "printf '%s\\n' \"$@\" > \"" + folder_ + "/opened.new\" && mv \"" + folder_ +
                                     "/opened.new\" \"" + folder_ + "/opened\"\n");
        // Answers the two questions in turn: the type of a file, then the program for that type.
        write_script("xdg-mime", "if [ \"$2\" = filetype ]; then echo text/x-tex; else echo pellix-editor.desktop; fi\n");
        path_ = getenv("PATH");
        setenv("PATH", (folder_ + ":" + path_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", path_.c_str(), 1);
        SystemOps::TearDown();
    }
    void write_script(const std::string& name, const std::string& body) {
        std::string path = folder_ + "/" + name;
        // The temporary stream is closed at the end of this statement. That matters because Linux
        // refuses to run a file still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    std::string folder_, path_;
};

TEST_F(ShellStandIns, ShellexecuteOpensWithArgumentsNotAShell) {
    // In a shell, the blank and the semicolon would split this name and run touch x.tex, so a file
    // x.tex in the working directory would give that away.
    std::string file = folder_ + "/a b;touch x.tex";
    std::ofstream(file) << "x";
    ASSERT_EQ(RunText("(open) (" + file + ") () () 1 shellexecute"), 0);
    // By the Windows convention for these calls, results above 32 mean success.
    EXPECT_EQ(Stack(), "42");
    // The stand-in runs detached: wait for its record.
    std::string recorded;
    // The limit bounds the wait if no record ever comes; normally the loop ends at the first one
    // it finds, looking about every 10 milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (recorded.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(folder_ + "/opened");
        std::getline(in, recorded);
        if (recorded.empty()) usleep(10000);
    }
    EXPECT_EQ(recorded, file);
    EXPECT_FALSE(std::filesystem::exists("x.tex"));
    PS_ocount = 0;
    ASSERT_EQ(RunText("40 string (a b;touch x.tex) (" + folder_ + ") FindExecutable"), 0);
    EXPECT_EQ(Stack(), "(pellix-editor.desktop) 42");
    PS_ocount = 0;
    // The answer has 21 characters, so it fits the 40 above but not 5; it is refused, not cut.
    EXPECT_EQ(RunText("5 string (a b;touch x.tex) (" + folder_ + ") FindExecutable"), PSE_rangecheck);
}

}  // namespace
