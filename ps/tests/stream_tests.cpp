// The file table and its stream kinds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/stream.h"
#include "build_paths.h"

using namespace pstest;

namespace {

// Fixture for tests that open slots in the global PS_FileTable. A slot counts as open while its
// level is 0 or more and as free once the level is negative, so a test may close its streams
// itself or leave them to TearDown. Nothing may stay open from one test to the next, because the
// full-table test expects to get all PS_FILE_SLOTS slots.
class PsStream : public Kernel {
protected:
    void TearDown() override {
        // The level is looked up afresh at each step because closing a filter can also close its
        // source in a later slot.
        for (int i = 0; i < PS_FILE_SLOTS; ++i)
            if (PS_FileTable[i].level >= 0) PS_closefile(i);
    }
    std::string temp(const char* name) { return std::string(PELLIX_BINARY_DIR) + "/" + name; }
};

// A filter-like stream that delivers the bytes 0, 1, 2, ... (mod 256) in
// buffers of 256, total bytes in all.
int counting_refill(PSStream* s) {
    // state[0] holds the total and position_base the number of bytes handed out by earlier
    // refills. With a total of 2000, seven refills give 256 bytes each and the eighth gives 2000 -
    // 1792 = 208.
    int32_t total = static_cast<int32_t>(s->state[0]);
    int32_t n = total - s->position_base;
    if (n > PS_STREAM_BUFFER) n = PS_STREAM_BUFFER;
    if (n <= 0) {
        s->end_of_data = 1;
        return 0;
    }
    for (int i = 0; i < n; ++i) s->start[i] = static_cast<unsigned char>(s->position_base + i);
    s->cur = s->start;
    s->end = s->start + n;
    // Moved on last, since the loop above takes its byte values from the old base.
    s->position_base += n;
    return n;
}

// Sets up a new slot by hand as a read-only stream over counting_refill. Level 0 makes the slot
// count as open, so a second call gets a different slot until this one is closed.
int open_counting(int32_t total) {
    int index = PS_newfile("counting");
    PSStream* s = PS_fileptr(index);
    s->level = 0;
    s->flags = PS_STREAM_NOWRITE;
    s->refill = counting_refill;
    s->state[0] = total;
    return index;
}

TEST_F(PsStream, FileRoundTripCountsPositions) {
    std::string path = temp("ps_stream_test.txt");
    int out;
    ASSERT_EQ(PS_file(path.c_str(), "wb", &out), 0);
    PSStream* w = PS_fileptr(out);
    std::string text(1000, 'q');
    ASSERT_EQ(PS_write(w, text.data(), 1000), 0);
    EXPECT_EQ(PS_fileposition(w), 1000);
    EXPECT_EQ(PS_putc(w, '!'), 0);
    EXPECT_EQ(PS_closefile(out), 0);
    int in;
    ASSERT_EQ(PS_file(path.c_str(), "rb", &in), 0);
    PSStream* r = PS_fileptr(in);
    std::vector<char> back(2000);
    // The read asks for more than there is and gets a short count, not an error: 1000 bytes from
    // PS_write and one from PS_putc.
    EXPECT_EQ(PS_read(r, back.data(), 2000), 1001);
    EXPECT_EQ(back[1000], '!');
    EXPECT_EQ(PS_putc(r, 'x'), -1);  // read-only
    EXPECT_EQ(PS_setfileposition(r, 10), 1);
    EXPECT_EQ(PS_getc(r), 'q');
    EXPECT_EQ(PS_fileposition(r), 11);
    PS_closefile(in);
    std::remove(path.c_str());
    int missing;
    EXPECT_EQ(PS_file(path.c_str(), "rb", &missing), PSE_undefinedfilename);
}

TEST_F(PsStream, GzipRoundTrip) {
    std::string path = temp("ps_stream_test.gz");
    int out;
    ASSERT_EQ(GZ_file(path.c_str(), "wb", &out), 0);
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(PS_write(PS_fileptr(out), text.data(), static_cast<int>(text.size())), 0);
    PS_closefile(out);
    int in;
    ASSERT_EQ(GZ_file(path.c_str(), "rb", &in), 0);
    // Ten bytes of spare room, so that a read delivering more than was written would show in the
    // count.
    std::vector<char> back(text.size() + 10);
    EXPECT_EQ(PS_read(PS_fileptr(in), back.data(), static_cast<int>(back.size())), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(back.data(), text.size()), text);
    PS_closefile(in);
    std::remove(path.c_str());
}

TEST_F(PsStream, MemoryStreamSeeks) {
    // The literal also has a closing zero byte; passing length 10 keeps it out of the stream.
    static const unsigned char data[] = "0123456789";
    int index;
    ASSERT_EQ(PS_stringfile(data, 10, &index), 0);
    PSStream* s = PS_fileptr(index);
    EXPECT_EQ(PS_setfileposition(s, 7), 1);
    EXPECT_EQ(PS_getc(s), '7');
    // Positions outside the data are accepted and moved to the nearer end: 50 becomes 10, where a
    // read gives -1, and -3 becomes 0.
    EXPECT_EQ(PS_setfileposition(s, 50), 1);
    EXPECT_EQ(PS_getc(s), -1);
    EXPECT_EQ(PS_setfileposition(s, -3), 1);
    EXPECT_EQ(PS_getc(s), '0');
}

TEST_F(PsStream, StringArrayWithSkipOdd) {
    PSObject array = PS_newarray(2);
    array.value.array[0] = S("ab");
    array.value.array[1] = S("c");
    int index;
    ASSERT_EQ(PS_stringarrayfile(array, 1, &index), 0);
    char got[8];
    EXPECT_EQ(PS_read(PS_fileptr(index), got, 8), 2);
    EXPECT_EQ(std::string(got, 2), "ab");
    PS_closefile(index);
    array.value.array[1] = S("cde");
    ASSERT_EQ(PS_stringarrayfile(array, 0, &index), 0);
    EXPECT_EQ(PS_read(PS_fileptr(index), got, 8), 5);
    // Positions run on across the strings: "ab" covers 0 and 1, so position 3 is the second byte
    // of "cde".
    EXPECT_EQ(PS_setfileposition(PS_fileptr(index), 3), 1);
    EXPECT_EQ(PS_getc(PS_fileptr(index)), 'd');
    EXPECT_EQ(PS_stringarrayfile(I(1), 0, &index), PSE_typecheck);
}

TEST_F(PsStream, PositionMovesInsideTheBufferOrReadsAhead) {
    int index = open_counting(2000);
    PSStream* s = PS_fileptr(index);
    char skip[350];
    ASSERT_EQ(PS_read(s, skip, 350), 350);
    // Reading 350 bytes took two buffers, 0 to 255 and 256 to 511, and the second is still held.
    // Position 340 lies in it, and its byte is 340 - 256 = 84.
    EXPECT_EQ(PS_setfileposition(s, 340), 1);  // back by 10, inside the buffer
    EXPECT_EQ(PS_getc(s), 340 % 256);
    // Position 41 was in the first buffer, which has been overwritten. The refused move returns 0
    // and leaves the position at 341.
    EXPECT_EQ(PS_setfileposition(s, 41), 0);   // back by 300: gone
    EXPECT_EQ(PS_fileposition(s), 341);
    // Reading on to 641 refills with bytes 512 to 767, and the byte there is 641 - 512 = 129.
    EXPECT_EQ(PS_setfileposition(s, 641), 1);  // forward by 300 reads ahead
    EXPECT_EQ(PS_fileposition(s), 641);
    EXPECT_EQ(PS_getc(s), 641 % 256);
}

TEST_F(PsStream, FullTableWarnsAndReclaimsExhaustedFilters) {
    MessageCapture messages;
    std::vector<int> open;
    static const unsigned char byte[] = "x";
    for (int i = 0; i < PS_FILE_SLOTS; ++i) {
        int index;
        ASSERT_EQ(PS_stringfile(byte, 1, &index), 0);
        open.push_back(index);
    }
    int index;
    EXPECT_EQ(PS_stringfile(byte, 1, &index), PSE_limitcheck);
    EXPECT_TRUE(messages.contains("WARNING: No more files for: PS_stringfile"));
    int dump_lines = 0;
    // Searching backwards from position 0 is a prefix test. The dump has one such line per slot
    // and one more.
    for (const std::string& line : messages.lines()) dump_lines += line.rfind("Info: ", 0) == 0;
    EXPECT_EQ(dump_lines, PS_FILE_SLOTS + 1);
    // An exhausted filter is closed and its slot used again.
    PSStream* s = PS_fileptr(open[7]);
    // Takes the single byte, so nothing is left in the buffer when the end mark is set by hand.
    PS_getc(s);
    s->end_of_data = 1;
    ASSERT_EQ(PS_stringfile(byte, 1, &index), 0);
    EXPECT_EQ(index, open[7]);
}

TEST_F(PsStream, ClosingAFilterClosesItsSourceOnlyWhileTheSlotIsTheSame) {
    int source = open_counting(10);
    int filter = open_counting(10);
    // The link is stored as the slot index plus one, together with the source's generation at that
    // moment; closing the filter compares both with the table.
    PS_fileptr(filter)->source_to_close = source + 1;
    PS_fileptr(filter)->source_generation = PS_fileptr(source)->generation;
    PS_closefile(filter);
    EXPECT_LT(PS_fileptr(source)->level, 0);

    source = open_counting(10);
    filter = open_counting(10);
    PS_fileptr(filter)->source_to_close = source + 1;
    PS_fileptr(filter)->source_generation = PS_fileptr(source)->generation;
    PS_closefile(source);
    int reused = open_counting(10);
    // The rest of the test means something only if the freed slot was handed out again under the
    // same index.
    ASSERT_EQ(reused, source);
    PS_closefile(filter);
    EXPECT_GE(PS_fileptr(reused)->level, 0);  // someone else's stream now: left open
}

TEST_F(PsStream, StaleFileObjectIsRefused) {
    int index = open_counting(10);
    PSObject file = PS_fileobject(index);
    PSStream* s = nullptr;
    EXPECT_EQ(PS_streamof(file, &s), 0);
    PS_closefile(index);
    EXPECT_EQ(PS_streamof(file, &s), PSE_ioerror);
    // The same index is in use again, so an index alone could not tell the old file object from
    // the new stream.
    ASSERT_EQ(open_counting(10), index);
    EXPECT_EQ(PS_streamof(file, &s), PSE_ioerror);
}

TEST_F(PsStream, FailedFlushIsAnIoerror) {
    int index;
    // On Linux, writes to this device fail because no space is left, while opening it succeeds.
    ASSERT_EQ(PS_file("/dev/full", "wb", &index), 0);
    MessageCapture quiet;
    std::string text(10000, 'z');
    PS_write(PS_fileptr(index), text.data(), 10000);  // may fail here or at the close
    EXPECT_EQ(PS_closefile(index), PSE_ioerror);
}

TEST_F(PsStream, HexWriting) {
    std::string path = temp("ps_stream_hex.txt");
    int out;
    ASSERT_EQ(PS_file(path.c_str(), "wb", &out), 0);
    PS_writehex(PS_fileptr(out), "\x01\xab", 2);
    PS_closefile(out);
    FILE* f = std::fopen(path.c_str(), "rb");
    char got[8] = {};
    ASSERT_EQ(std::fread(got, 1, 8, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(got, "01AB");
    std::remove(path.c_str());
}

}  // namespace

namespace {

class PsPipe : public Kernel {};

TEST_F(PsPipe, ReadsACommandsOutputAndKeepsItsExitCode) {
    int index;
    ASSERT_EQ(PS_pipefile("sh -c \"echo hello; exit 3\"", "rb", &index), 0);
    char got[16] = {};
    EXPECT_EQ(PS_read(PS_fileptr(index), got, 15), 6);
    EXPECT_STREQ(got, "hello\n");
    // The command's exit status 3 does not make the close fail. It is stored in
    // PS_LastPipeExitCode, to be read after the close.
    EXPECT_EQ(PS_closefile(index), 0);
    EXPECT_EQ(PS_LastPipeExitCode, 3);
}

TEST_F(PsPipe, WritesToACommandsInput) {
    std::string path = std::string(PELLIX_BINARY_DIR) + "/ps_pipe_test.txt";
    std::string command = "sh -c \"cat > '" + path + "'\"";
    int index;
    ASSERT_EQ(PS_pipefile(command.c_str(), "wb", &index), 0);
    ASSERT_EQ(PS_write(PS_fileptr(index), "piped", 5), 0);
    // The close comes before the file is read back, since cat ends when its input is closed.
    EXPECT_EQ(PS_closefile(index), 0);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char got[8] = {};
    EXPECT_EQ(std::fread(got, 1, 7, f), 5u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_STREQ(got, "piped");
}

// A program started through a pipe gets its standard streams and nothing
// else of the interpreter's: not a file content opened, not a socket of
// the GUI's services (those are opened without close-on-exec).
TEST_F(PsPipe, TheChildInheritsOnlyItsStandardStreams) {
    // The shell command below names descriptor 40 literally, so the two numbers must change
    // together.
    constexpr int kOpen = 40;
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // dup2 leaves close-on-exec off in the copy, so a plain fork and exec would pass it on to the
    // child.
    ASSERT_EQ(dup2(fd, kOpen), kOpen);
    close(fd);
    int index;
    ASSERT_EQ(PS_pipefile("sh -c \"if [ -e /proc/self/fd/40 ]; then echo inherited; else echo closed; fi\"", "rb",
                          &index),
              0);
    char got[16] = {};
    PS_read(PS_fileptr(index), got, 15);
    EXPECT_EQ(PS_closefile(index), 0);
    close(kOpen);
    EXPECT_STREQ(got, "closed\n");
}

TEST_F(PsPipe, MissingProgramIsAnUndefinedFile) {
    MessageCapture messages;
    int index;
    EXPECT_EQ(PS_pipefile("no-such-program-anywhere -x", "rb", &index), PSE_undefinedfilename);
    EXPECT_TRUE(messages.contains("ERROR: popen: "));
}

}  // namespace
