// Every .tex file of TeX Live, inserted into a wrapping buffer and written
// back, is byte-identical to the file.
#include <unistd.h>

#include "editor/stream_io.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/peer_files.h"
#include "ps/stream.h"

namespace {

using RoundTripTest = EditorTest;

TEST_F(RoundTripTest, EveryTexFileOfTexLiveComesBackByteIdentical) {
    std::string root = texmf_dist();
    if (root.empty()) GTEST_SKIP() << "kpsewhich finds no TEXMFDIST";
    std::vector<std::string> files =
        lines_of_text(trimmed(command_output("find '" + root + "' -name '*.tex' -type f | sort")));
    ASSERT_GT(files.size(), 100u);
    PS_InitFileTable();
    std::string out_path = testing::TempDir() + "/editor_roundtrip_" + std::to_string(getpid());
    size_t wrapped_files = 0, checked = 0;
    for (const std::string& path : files) {
        std::string bytes = read_file(path);
        std::string expected_path = path;
        if (bytes.find('\r') != std::string::npos) {
            // CR and CR LF line ends come back as LF; everything else stays.
            std::string lf;
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] != '\r')
                    lf += bytes[i];
                else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
                    lf += '\n';
            }
            expected_path = out_path + ".expected";
            ASSERT_TRUE(write_file(expected_path, lf));
        }
        TextBuffer* b = make("*roundtrip*", BUF_WRAP, 72);
        int l;
        short c;
        if (!bytes.empty()) {
            ASSERT_EQ(buf_inserttext(b, 0, 0, bytes.data(), static_cast<int>(bytes.size()), &l, &c),
                      0)
                << path;
        }
        for (int i = 0; i < b->lines; ++i) {
            if (buf_line(b, i)->soft) {
                ++wrapped_files;
                break;
            }
        }
        int index = -1;
        ASSERT_EQ(PS_file(out_path.c_str(), "wb", &index), 0);
        int last = b->lines - 1;
        if (last >= 0)
            buf_writeregion(b, 0, 0, last, buf_line(b, last)->length,
                            buf_streamsink(PS_fileptr(index)), 0);
        ASSERT_EQ(PS_closefile(index), 0);
        // Compared in this process: a cmp started for each of the 1,500
        // files made the test crawl on a busy machine.
        EXPECT_TRUE(read_file(out_path) == read_file(expected_path)) << path;
        buf_kill(b);
        ++checked;
    }
    unlink(out_path.c_str());
    unlink((out_path + ".expected").c_str());
    EXPECT_GT(checked, 100u);
    EXPECT_GT(wrapped_files, 10u);  // the wrap really happened on many of them
}

}  // namespace
