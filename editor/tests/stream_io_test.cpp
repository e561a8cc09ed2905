// Insertion from and writing to the interpreter's streams.
#include <unistd.h>
#include "editor/stream_io.h"

#include "editor/tests/editor_fixture.h"
#include "ps/stream.h"

namespace {

using StreamIoTest = EditorTest;

TEST_F(StreamIoTest, InsertFromStringStreamAndWriteBack) {
    PS_InitFileTable();
    static const unsigned char data[] = "\\section{One}\r\nText\twith a tab\r\n";
    int index = -1;
    // The length leaves out the literal's closing NUL, which would otherwise be inserted as text.
    ASSERT_EQ(PS_stringfile(data, sizeof data - 1, &index), 0);
    TextBuffer* b = make("*stream*");
    int l;
    short c;
    ASSERT_EQ(buf_insert(b, 0, 0, buf_streamsource(PS_fileptr(index)), &l, &c), 0);
    PS_closefile(index);
    EXPECT_EQ(text_of(b), "\\section{One}\nText\twith a tab\n");
    EXPECT_EQ(std::make_pair(l, int(c)), std::make_pair(2, 0));

    std::string path = testing::TempDir() + "/editor_stream_out_" + std::to_string(getpid()) + ".tex";
    ASSERT_EQ(PS_file(path.c_str(), "wb", &index), 0);
    // The last argument, 1, brings back the CR LF line ends: 32 bytes, where bare line feeds would
    // give 30.
    EXPECT_EQ(buf_writeregion(b, 0, 0, 2, 0, buf_streamsink(PS_fileptr(index)), 1),
              static_cast<int64_t>(sizeof data - 1));
    // Closing comes before the file is reopened, so that buffered output has reached it.
    ASSERT_EQ(PS_closefile(index), 0);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // With room for 64 bytes, surplus output would show up in the comparison.
    char back[64] = {};
    size_t n = fread(back, 1, sizeof back, f);
    fclose(f);
    EXPECT_EQ(std::string(back, n), std::string(reinterpret_cast<const char*>(data)));
}

}  // namespace
