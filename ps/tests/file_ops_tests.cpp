// The file operators, run as PostScript text.
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filter_test_support.h"

using namespace pstest;

namespace {

// Runs PostScript source through RunText and compares the returned code and the operand stack with
// what each file operator should give. Input comes from string filters where the exact bytes
// matter, and from files in temporary folders where positions or names do. What an operator wrote
// is read back with file_text or zlib once closefile has ended the writing. OpenSlots counts files
// still open, to catch a failed open or a run that leaves one behind.
class FileOps : public Streams {};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileOps, OpenModesAndMissingFiles) {
    EXPECT_EQ(RunText("(abc) (rw) file"), PSE_invalidaccess);
    EXPECT_EQ(Stack(), "(abc) (rw)");
    PS_ocount = 0;
    EXPECT_EQ(RunText("(/nonexistent/pellix/abc) (r) file"), PSE_undefinedfilename);
    EXPECT_EQ(OpenSlots(), 0);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(abc) 1 file"), PSE_typecheck);
}

TEST_F(FileOps, WriteThenReadBackWithPositions) {
    std::string path = TempFolder("rw") + "/data.txt";
    ASSERT_EQ(RunText("/f (" + path + ") (w) file def f (hello) writestring f 10 write "
                      "f fileposition f closefile"), 0);
    EXPECT_EQ(Stack(), "6");
    EXPECT_EQ(file_text(path), "hello\n");
    PS_ocount = 0;
    // On the text hello, read gives h (104), position 3 gives l (108) and moves on to 4, and
    // bytesavailable gives -1. The two pops after resetfile need a byte and its true; a bare false
    // would make them take the -1 too.
    ASSERT_EQ(RunText("/f (" + path + ") (r) file def f read f 3 setfileposition f read f fileposition "
                      "f bytesavailable f resetfile f read pop pop f status f closefile f status"), 0);
    EXPECT_EQ(Stack(), "104 true 108 true 4 -1 true false");
}

struct ReadlineCase {
    const char* input;  // PostScript string text, escapes allowed
    const char* scratch;
    const char* stack;  // after readline and one more read
};

TEST_F(FileOps, ReadlineTerminators) {
    // The double backslashes leave the escapes to the PostScript scanner. The read after readline
    // shows where the line ended: CR LF counts as one terminator, even when the line fills the
    // scratch string, but after LF a CR stays to be read as 13.
    const ReadlineCase cases[] = {
        {"abcd\\r\\nx", "....", "(abcd) true 120 true"},
        {"ab\\rc", "....", "(ab) true 99 true"},
        {"ab\\ncd", "....", "(ab) true 99 true"},
        {"ab", "....", "(ab) false false"},
        {"\\r\\n\\r\\n", "....", "() true 13 true"},
        {"\\n\\r", "....", "() true 13 true"},
    };
    for (const ReadlineCase& c : cases) {
        PS_ocount = 0;
        std::string text = std::string("/f (") + c.input + ") /stringDecode filter def f (" + c.scratch +
                           ") readline f read";
        ASSERT_EQ(RunText(text), 0) << c.input;
        EXPECT_EQ(Stack(), c.stack) << c.input;
    }
}

TEST_F(FileOps, ReadlineIntoFullStringIsARangeError) {
    ASSERT_EQ(RunText("/f (abcdef\n) /stringDecode filter def"), 0);
    EXPECT_EQ(RunText("f (...) readline"), PSE_rangecheck);
    // readline stores straight into the operand string, so after the failure it holds the three
    // bytes that fitted.
    EXPECT_EQ(Stack(), "-filetype- (abc)");
}

TEST_F(FileOps, ReadhexstringSkipsNonDigits) {
    // The digits 41 and 42 make A and B across the space and the z. In the second input the last 4
    // has no partner and gives no byte.
    ASSERT_EQ(RunText("(4 1z42) /stringDecode filter (..) readhexstring"), 0);
    EXPECT_EQ(Stack(), "(AB) true");
    PS_ocount = 0;
    ASSERT_EQ(RunText("(414) /stringDecode filter (...) readhexstring"), 0);
    EXPECT_EQ(Stack(), "(A) false");
}

TEST_F(FileOps, ReadstringTellsWhetherTheStringWasFilled) {
    ASSERT_EQ(RunText("/f (abcde) /stringDecode filter def f (...) readstring f (...) readstring"), 0);
    EXPECT_EQ(Stack(), "(abc) true (de) false");
}

TEST_F(FileOps, Crc32MatchesZlib) {
    ASSERT_EQ(RunText("0 () crc32 0 (a) crc32 0 (a) crc32 (bc) crc32"), 0);
    uLong a = crc32(0, reinterpret_cast<const Bytef*>("a"), 1);
    uLong abc = crc32(0, reinterpret_cast<const Bytef*>("abc"), 3);
    // PostScript integers are signed, and the checksum of a lies above 2^31, so it shows as
    // negative; hence the casts. Carrying it on over (bc) must equal one pass over abc.
    EXPECT_EQ(Stack(), "0 " + std::to_string(static_cast<int32_t>(a)) + " " + std::to_string(static_cast<int32_t>(abc)));
}

TEST_F(FileOps, FilenameforallListsTheFolderSorted) {
    std::string dir = TempFolder("listing");
    const char* names[] = {"zeta.tex", "alpha.tex", "Beta.tex", "notes.txt", "m.tex"};
    for (const char* n : names) std::ofstream(dir + "/" + n) << n;
    std::filesystem::create_directory(dir + "/sub.tex");
    std::string list = dir + "/list.out";
    // list.out lies in the folder being listed but does not match *.tex, so it stays out of its
    // own list.
    ASSERT_EQ(RunText("/out (" + list + ") (w) file def (" + dir +
                      "/*.tex) { out exch writestring out (\n) writestring } (..........) filenameforall "
                      "out closefile"), 0);
    std::vector<std::string> expected;
    // The folder sub.tex matches too. The sort goes by bytes, which puts Beta before alpha.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".tex") expected.push_back(e.path().filename().string());
    std::sort(expected.begin(), expected.end());
    std::string joined;
    for (const std::string& n : expected) joined += n + "\n";
    EXPECT_EQ(file_text(list), joined);
    EXPECT_EQ(joined, "Beta.tex\nalpha.tex\nm.tex\nsub.tex\nzeta.tex\n");
}

TEST_F(FileOps, FilenameforallEndsQuietlyOnExitAndCutsNamesToTheScratch) {
    std::string dir = TempFolder("exit");
    for (const char* n : {"a1", "a2", "a3"}) std::ofstream(dir + "/" + n) << n;
    ASSERT_EQ(RunText("(" + dir + "/a*) { pop exit } (....) filenameforall 7"), 0);
    EXPECT_EQ(Stack(), "7");
    PS_ocount = 0;
    // A one-character scratch string cuts a1 to a.
    ASSERT_EQ(RunText("(" + dir + "/a1) { } (.) filenameforall"), 0);
    EXPECT_EQ(Stack(), "(a)");
}

TEST_F(FileOps, StatusOfNamesAndFolders) {
    std::string dir = TempFolder("status");
    std::ofstream(dir + "/f") << std::string(1500, 'x');
    // status on a file name gives pages, bytes, two times and true; three pops leave the first
    // two. A missing name gives false alone.
    ASSERT_EQ(RunText("(" + dir + "/f) status pop pop pop (" + dir + "/missing) status (" + dir + ") fileisdir"), 0);
    EXPECT_EQ(Stack(), "2 1500 false true");
}

TEST_F(FileOps, RunExecutesAFileAndCurrentfileIsIt) {
    std::string path = TempFolder("run") + "/prog.ps";
    std::ofstream(path) << "1 2 add currentfile filename";
    ASSERT_EQ(RunText("(" + path + ") run"), 0);
    EXPECT_EQ(Stack(), "3 (" + path + ")");
    EXPECT_EQ(OpenSlots(), 0);
}

TEST_F(FileOps, OperandErrorsLeaveTheStackAlone) {
    EXPECT_EQ(RunText("(x) read"), PSE_typecheck);
    EXPECT_EQ(Stack(), "(x)");
    PS_ocount = 0;
    EXPECT_EQ(RunText("(x) /stringDecode filter 65 write"), PSE_invalidaccess);
    PS_ocount = 0;
    EXPECT_EQ(RunText("readline"), PSE_stackunderflow);
    PS_ocount = 0;
    // A second closefile is no error, but reading the closed file is.
    ASSERT_EQ(RunText("/f (x) /stringDecode filter def f closefile f closefile"), 0);
    EXPECT_EQ(RunText("f read"), PSE_ioerror);
}

TEST_F(FileOps, WriteobjectWritesTheReadableForm) {
    std::string path = TempFolder("writeobject") + "/o.ps";
    ASSERT_EQ(RunText("/f (" + path + ") (w) file def f [1 (a) /b] 0 writeobject f closefile"), 0);
    EXPECT_EQ(file_text(path), "[1 (a) /b ]");
}

TEST_F(FileOps, PipesReadTheCommandAndKeepItsExitCode) {
    // The roll brings the pipe above the line and its true so that it can be closed. The exit code
    // is asked for after closefile, once the command has ended.
    ASSERT_EQ(RunText("(echo hello) (r) pipefile dup (..........) readline 3 -1 roll closefile "
                      "pipefile-exitcode (sh -c \"exit 3\") (r) pipefile closefile pipefile-exitcode"),
              0);
    EXPECT_EQ(Stack(), "(hello) true 0 3");
    PS_ocount = 0;
    EXPECT_EQ(RunText("(echo hello) (x) pipefile"), PSE_invalidaccess);
}

TEST_F(FileOps, GzipFilesRoundTripThroughZlib) {
    std::string path = TempFolder("gz") + "/t.gz";
    ASSERT_EQ(RunText("/g (" + path + ") (w) gzfile def g (compressed text\n) writestring g closefile"), 0);
    gzFile f = gzopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[64] = {};
    // The 16 bytes include the newline; the zeroed buffer ends the text for the comparison below.
    EXPECT_EQ(gzread(f, text, sizeof text), 16);
    gzclose(f);
    EXPECT_STREQ(text, "compressed text\n");
    ASSERT_EQ(RunText("(" + path + ") (r) gzfile (..............................) readline"), 0);
    EXPECT_EQ(Stack(), "(compressed text) true");
}

}  // namespace
