// psrun at the end of a job: files left open are written out, and the
// program's output is kept apart from the interpreter's messages.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "build_paths.h"

namespace {

// The status stays -1 when the program could not be started or did not exit normally; no exit
// status has that value, so a test cannot take it for a result.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test runs the built psrun through a shell and looks only at what comes out: exit status,
// the two streams and the files written. The folder's name is fixed, so runs at the same time need
// a PELLIX_TEST_ROOT of their own.
class PsrunJobEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = getenv("PELLIX_TEST_ROOT");
        folder_ = std::filesystem::path(root ? root : "/tmp") / "psrun-job-end";
        // Clearing here as well as in TearDown keeps the output of an aborted run from passing for
        // that of this one.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }

    // A file that cannot be opened gives an empty string, so a missing file fails a comparison
    // with expected text just as an empty one does.
    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the program with stdout and stderr gathered apart.
    Outcome psrun(const std::string& program, const std::string& arguments = "") {
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before psrun reads it.
        std::ofstream(path("program.ps")) << program << "\n";
        std::string command = std::string(PSRUN_PATH) + " " + arguments + " " + path("program.ps") + " 2>" +
                              path("stderr.txt");
        Outcome run;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
            // pclose waits for the command to end, so stderr.txt is complete when it is read
            // below.
            int status = pclose(pipe);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        run.err = slurp(path("stderr.txt"));
        return run;
    }

    std::filesystem::path folder_;
};

// The program pops its file without closefile, so the five bytes reach the disk only if the end of
// the run writes them out. The endings cover running off the end, quit and an uncaught error.
TEST_F(PsrunJobEnd, FilesLeftOpenAreWrittenOut) {
    const struct {
        const char* ending;
        const char* expected;
    } cases[] = {
        {"", "hello"},
        {"quit", "hello"},
        {"(never caught) undefined_name_here", "hello"},
    };
    for (const auto& c : cases) {
        std::string file = path("out.txt");
        Outcome run = psrun("(" + file + ") (w) file dup (hello) writestring pop " + c.ending);
        EXPECT_EQ(slurp(file), c.expected) << "ending: " << c.ending << "\n" << run.err;
    }
}

// Two layers are open at quit. The filter has to hand its bytes down while the file beneath still
// takes them; closed the other way round, "hi" would be lost. NullEncode leaves the bytes as they
// are.
TEST_F(PsrunJobEnd, AFilterLeftOpenReachesItsFileBeforeTheFileCloses) {
    std::string file = path("hex.txt");
    Outcome run = psrun("(" + file + ") (w) file /NullEncode filter (hi) writestring quit");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(file), "hi");
}

TEST_F(PsrunJobEnd, ProgramOutputOnStdoutMessagesOnStderr) {
    Outcome run = psrun(
        "(first) = "
        "{ 1 0 div } stopped pop "
        "(abc) << /Predictor 12 /Columns 4 >> /FlateDecode filter pop "
        "(last) print flush");
    // "last" is printed without a newline and still ends in one, because psrun writes each piece
    // of output it is handed as a line.
    EXPECT_EQ(run.out, "first\nlast\n");
    EXPECT_NE(run.err.find("Predictor=12"), std::string::npos) << run.err;
}

// Catching the error keeps the status at 0 but does not silence the kernel: its operand stack note
// still goes to stderr.
TEST_F(PsrunJobEnd, AnErrorTheProgramCatchesPrintsNothingOnStdout) {
    Outcome run = psrun("{ 1 (a) add } stopped pop (only-this) =");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "only-this\n");
    EXPECT_NE(run.err.find("Operand stack: [1 (a)]"), std::string::npos) << run.err;
}

TEST_F(PsrunJobEnd, APrintedLineReachesAPipeWhileTheProgramRuns) {
    // The program prints, then waits for a writer on a FIFO: its line must
    // come through the pipe before it is let go.
    const std::string fifo = path("gate");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer opens it, so "late" cannot be printed
    // before the test opens the gate. The two pops drop the byte and the true that read leaves.
    std::ofstream(path("program.ps")) << "(early) print flush (" << fifo << ") (r) file read pop pop (late) =\n";
    FILE* pipe = popen((std::string(PSRUN_PATH) + " " + path("program.ps")).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    pollfd ready{fileno(pipe), POLLIN, 0};
    // Waits up to 120 seconds; on a timeout poll returns 0 and the test goes on, so that the
    // program is still released and reaped.
    const bool seen = poll(&ready, 1, 120000) == 1;
    char line[64] = "";
    if (seen) {
        ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    }
    // Let the program go whatever came through.
    std::ofstream(fifo) << "x";
    // The rest is read from the same FILE as the first line, since fgets may already have buffered
    // bytes beyond it.
    std::string rest;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) rest.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_TRUE(seen) << "nothing came through the pipe while the program waited";
    EXPECT_STREQ(line, "early\n");
    EXPECT_EQ(rest, "late\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PsrunJobEnd, UncaughtErrorEndsTheRunWithItsReport) {
    // The error handler's report is printed, as ghostscript prints it.
    Outcome run = psrun("(before) = nosuchname");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "before\nError: /undefined in nosuchname\n");
    EXPECT_EQ(run.err, "");
}

// Text the scanner cannot read ends the run with the scanner's own
// messages and the error's report, never silently.
TEST_F(PsrunJobEnd, UnreadableProgramTextEndsTheRunWithAReport) {
    // Nesting this deep alone is not fatal: the second row closes all its braces, gets the same
    // scanner message, pops the result and ends with status 0. In the first row the text ends
    // inside the procedure, which is a syntaxerror. The third prints "ok" first, since tokens run
    // as they are scanned.
    const std::string deep(100000, '{');
    const struct {
        std::string program;
        int status;
        const char* out;
        const char* err;  // a line the messages hold
    } table[] = {
        {deep, 1, "Error: /syntaxerror in -filetype-\n",
         "psrun: PS_token: Too many {{{{'s, stack overflow nesting level will be ignored: 65\n"},
        {deep + "1" + std::string(100000, '}') + " pop (ok) =", 0, "ok\n",
         "psrun: PS_token: Too many {{{{'s, stack overflow nesting level will be ignored: 65\n"},
        {"(ok) = (open", 1, "ok\nError: /syntaxerror in -filetype-\n", ""},
    };
    for (const auto& row : table) {
        Outcome run = psrun(row.program);
        // Only the first 20 characters label a failure, as a row can hold over 200000.
        EXPECT_EQ(run.status, row.status) << row.program.substr(0, 20);
        EXPECT_EQ(run.out, row.out);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    }
}

TEST_F(PsrunJobEnd, MessagesShowControlBytesEscaped) {
    // The scanner's message quotes the byte it could not read.
    Outcome run = psrun("<4\x7f> pop");
    EXPECT_EQ(run.status, 0);
    // Both halves count: the raw byte 0x7F must be absent, and the four characters \x7F must stand
    // in its place.
    EXPECT_EQ(run.err.find('\x7f'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Invalid code scanned in hex string: \\x7F"), std::string::npos) << run.err;
}

// The command is built here because the psrun helper adds a program file, and these options have
// to answer with status 0 without one.
TEST_F(PsrunJobEnd, HelpAndVersionAnswerOnStdout) {
    for (const char* option : {"--help", "--version"}) {
        std::string command = std::string(PSRUN_PATH) + " " + option;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
        EXPECT_NE(out.find("psrun"), std::string::npos) << option;
    }
}

}  // namespace
