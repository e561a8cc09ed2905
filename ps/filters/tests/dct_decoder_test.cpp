/*
 * Makes small JPEGs in memory with libjpeg, feeds them to DCTDecoder in short chunks and checks
 * what comes back. Each test passes its bytes, whole, empty, cut or damaged, to decode_in_chunks,
 * whose callbacks supply input and gather messages and copied bytes into a DctRun. The tests then
 * compare that record with the row count, messages or bytes they expect.
 */
#include "ps/filters/dct_decoder.h"

#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

using pellix::ps::DCTDecoder;

namespace {

// A small RGB JPEG made with libjpeg's own compressor.
std::vector<uint8_t> make_jpeg(int width, int height, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the memory itself. Both variables are final
    // only after jpeg_finish_compress, and the buffer stays the caller's to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the progressive script comes
    // after, since the defaults would reset it.
    jpeg_set_defaults(&cinfo);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(std::size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x) {
            row[std::size_t(x) * 3] = uint8_t(x * 255 / width);
            row[std::size_t(x) * 3 + 1] = uint8_t(cinfo.next_scanline * 255 / cinfo.image_height);
            row[std::size_t(x) * 3 + 2] = uint8_t((x ^ cinfo.next_scanline) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied out before the free below; destroying the compressor doesn't release this buffer.
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    free(buffer);
    return jpeg;
}

struct DctRun {
    std::vector<std::string> messages;
    std::vector<uint8_t> copied;
    int rows = 0;
    bool started = false;
};

// Decodes `data`, handed over in chunks of `chunk` bytes.
DctRun decode_in_chunks(const std::vector<uint8_t>& data, std::size_t chunk = 100) {
    DctRun run;
    std::size_t next = 0;
    DCTDecoder decoder(
        [&]() -> std::span<const uint8_t> {
            // For 250 bytes in chunks of 100 the pieces are 100, 100, 50 and then 0. The empty
            // piece is the end of input, and empty data gives it on the first call.
            std::size_t n = std::min(chunk, data.size() - next);
            std::span<const uint8_t> piece(data.data() + next, n);
            next += n;
            return piece;
        },
        [&](const std::string& m) { run.messages.push_back(m); },
        [&](std::span<const uint8_t> bytes) { run.copied.insert(run.copied.end(), bytes.begin(), bytes.end()); });
    run.started = decoder.start();
    // Runs after a failed start as well, where next_row() is expected to give an empty row and
    // leave the count at 0.
    while (!decoder.next_row().empty())
        ++run.rows;
    return run;
}

bool has_message(const DctRun& run, const std::string& prefix) {
    for (const auto& m : run.messages)
        if (m.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(DCTDecoder, DecodesEveryRowAndCopiesEveryByte) {
    for (bool progressive : {false, true}) {
        std::vector<uint8_t> jpeg = make_jpeg(37, 23, progressive);
        DctRun run = decode_in_chunks(jpeg);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.rows, 23);
        // The streamed text is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        EXPECT_EQ(run.copied, jpeg);
    }
}

TEST(DCTDecoder, EmptyInputIsReportedAndDeliversNothing) {
    DctRun run = decode_in_chunks({});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.rows, 0);
    ASSERT_GE(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0], "ERROR-DCTDecode: Empty JPEG input");
    EXPECT_EQ(run.messages.back(), "ERROR: Can't initialize JPEG filter.");
}

TEST(DCTDecoder, ATruncatedImageDeliversItsRowsAndEnds) {
    std::vector<uint8_t> jpeg = make_jpeg(64, 64, false);
    // Cut halfway through the entropy-coded data that follows SOS.
    std::size_t sos = 0;
    while (sos + 1 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA))
        ++sos;
    ASSERT_LT(sos + 1, jpeg.size());
    // Keeps the headers and half of the rest: with SOS at 600 in 2000 bytes, 1300 remain.
    jpeg.resize(sos + (jpeg.size() - sos) / 2);
    DctRun run = decode_in_chunks(jpeg);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.rows, 64);  // libjpeg fills what is missing
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages[0], "WARNING-DCTDecode: Premature end of JPEG file");
    for (const auto& m : run.messages)
        EXPECT_EQ(m.rfind("WARNING-DCTDecode: ", 0), 0u) << m;
}

TEST(DCTDecoder, DataThatIsNoJpegFailsCleanly) {
    std::vector<uint8_t> garbage(500);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7);
    DctRun run = decode_in_chunks(garbage);
    EXPECT_FALSE(run.started);
    EXPECT_TRUE(has_message(run, "DCTDecode ERROR: "));

    // A valid header followed by damage: rows stop, no crash.
    std::vector<uint8_t> damaged = make_jpeg(64, 64, true);
    // Every fifth byte from a third of the way on is overwritten, while the last two, the end
    // marker, stay.
    for (std::size_t i = damaged.size() / 3; i < damaged.size() - 2; i += 5)
        damaged[i] = 0xFF;
    DctRun broken = decode_in_chunks(damaged);
    // How many rows survive depends on where the damage falls, so only the upper bound is checked.
    EXPECT_LE(broken.rows, 64);
}

}  // namespace
