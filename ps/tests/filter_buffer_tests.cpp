// The BufferWrite chain: BufferRead, BufferChunk_Flush and CopyBuffer.
#include <string>

#include "filter_collector.h"
#include "filter_test_support.h"
#include "ps/filter.h"

using namespace pstest;

namespace {

std::string pattern(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += static_cast<char>(i * 7 + 1);
    return out;
}

class BufferChain : public Streams {
protected:
    // A BufferWrite filter a case left open adds its bytes to the chunks
    // when it is closed: the streams close first, then the chunks go, so
    // that the next case starts with none.
    void TearDown() override {
        Streams::TearDown();
        Collector drain;
        BufferChunk_Flush(drain.stream());
    }
    // A BufferWrite filter that holds the 600 bytes of pattern(0, 600):
    // two chunks of 256 and 88 bytes in its buffer.
    PSStream* filled() {
        PS_push(L("BufferWrite"));
        EXPECT_EQ(Execute({X("filter")}), 0);
        PSStream* s = PopStream();
        std::string data = pattern(0, 600);
        PS_write(s, data.data(), static_cast<int>(data.size()));
        return s;
    }
};

TEST_F(BufferChain, ChunksOutliveTheFilterAndReadBack) {
    PSStream* w = filled();
    PS_closefile(PS_fileindex(w));
    ASSERT_EQ(RunText("/BufferRead filter"), 0);
    EXPECT_EQ(ReadAll(PopStream()), pattern(0, 600));
    Collector empty;
    BufferChunk_Flush(empty.stream());
    EXPECT_EQ(empty.text(), "");
}

TEST_F(BufferChain, CopyBufferInsideAnEarlierChunkKeepsExactlyTheHead) {
    PSStream* w = filled();
    Collector tail;
    MessageCapture messages;
    CopyBuffer(w, 300, tail.stream());
    EXPECT_EQ(tail.text(), pattern(300, 600));
    EXPECT_TRUE(messages.contains("PS: Copy partial chunk"));
    EXPECT_EQ(PS_fileposition(w), 300);
    PS_write(w, "XYZ", 3);
    PS_closefile(PS_fileindex(w));
    Collector all;
    BufferChunk_Flush(all.stream());
    EXPECT_EQ(all.text(), pattern(0, 300) + "XYZ");
}

TEST_F(BufferChain, CopyBufferInsideTheStreamBuffer) {
    PSStream* w = filled();
    Collector tail;
    CopyBuffer(w, 550, tail.stream());
    EXPECT_EQ(tail.text(), pattern(550, 600));
    PS_closefile(PS_fileindex(w));
    Collector all;
    BufferChunk_Flush(all.stream());
    EXPECT_EQ(all.text(), pattern(0, 550));
}

TEST_F(BufferChain, CopyBufferOutsideTheDataWritesNothing) {
    PSStream* w = filled();
    Collector out;
    MessageCapture messages;
    CopyBuffer(w, 601, out.stream());
    EXPECT_TRUE(messages.contains("CopyBuffer-Error: buffer is shorter then reqired Pos"));
    Collector head;
    BufferChunk_Flush(head.stream());  // the chunks go; positions before them are gone
    CopyBuffer(w, 100, out.stream());
    EXPECT_TRUE(messages.contains("CopyBuffer-Error: Too long required tail"));
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(head.text(), pattern(0, 512));
}

}  // namespace
