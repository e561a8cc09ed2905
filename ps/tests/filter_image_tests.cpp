// The DCT and CCITT fax filter slots: rows through the stream, the copy
// target, and sources that end early.
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "filter_collector.h"
#include "filter_test_support.h"
#include "ps/filter_image.h"
#include "ps/filters/dct_decoder.h"

using namespace pstest;

namespace {

// A grey JPEG made with libjpeg's compressor.
std::string make_jpeg(int width, int height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and sets buffer and size when compression
    // finishes. The caller owns that memory, so it is freed below once its bytes are copied into
    // the string.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast keeps the value modulo 256: at x = 63 in row 63 it is 189 + 315 = 504, stored
        // as 248.
        for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = static_cast<uint8_t>(x * 3 + cinfo.next_scanline * 5);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return jpeg;
}

// The rows libjpeg gives for the same data through the decoder alone.
std::string reference_rows(const std::string& jpeg) {
    bool given = false;
    pellix::ps::DCTDecoder decoder(
        [&]() -> std::span<const uint8_t> {
            // The decoder pulls its input through this callback: the first call hands over the
            // whole JPEG, and later calls return an empty span, which stands for the end of the
            // data.
            if (given) return {};
            given = true;
            return {reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()};
        },
        [](const std::string&) {});
    std::string out;
    if (!decoder.start()) return out;
    for (auto row = decoder.next_row(); !row.empty(); row = decoder.next_row())
        out.append(reinterpret_cast<const char*>(row.data()), row.size());
    return out;
}

class ImageFilters : public Streams {
protected:
    // A case's Collector is destroyed when the test body ends, before TearDown runs. The copy
    // target must be cleared so that no later decoding writes to a stream that is gone.
    void TearDown() override {
        PS_SetCopyTarget(nullptr);
        Streams::TearDown();
    }
};

TEST_F(ImageFilters, DctRowsAndTheCopyTarget) {
    std::string jpeg = make_jpeg(40, 24);
    Collector copy;
    PS_SetCopyTarget(copy.stream());
    int slot = DCTDecodeInit(S(jpeg), 0);
    ASSERT_GE(slot, 0);
    PSStream* s = PS_fileptr(slot);
    EXPECT_EQ(std::string(s->name), "DCTDecode");
    std::string rows = ReadAll(s);
    EXPECT_EQ(rows.size(), 40u * 24u);
    EXPECT_TRUE(rows == reference_rows(jpeg));
    EXPECT_TRUE(copy.text() == jpeg);
    int before = OpenSlots();
    PS_closefile(slot);
    EXPECT_EQ(OpenSlots(), before - 2);  // the filter and its string source
}

TEST_F(ImageFilters, DctEmptyForeignAndTruncatedSources) {
    MessageCapture messages;
    int slot = DCTDecodeInit(S(""), 0);
    // An unusable source still yields a valid slot; the failure shows as a stream without bytes
    // and a message, not as a negative return value.
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ReadAll(PS_fileptr(slot)), "");
    EXPECT_TRUE(messages.contains("Empty JPEG input"));

    slot = DCTDecodeInit(S("this is no JPEG data"), 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ReadAll(PS_fileptr(slot)), "");
    EXPECT_TRUE(messages.contains("ERROR: Can't initialize JPEG filter."));

    std::string jpeg = make_jpeg(64, 64);
    slot = DCTDecodeInit(S(jpeg.substr(0, jpeg.size() / 2)), 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ReadAll(PS_fileptr(slot)).size(), 64u * 64u);  // libjpeg fills the rest
}

struct FaxCase {
    int black_is_1;
    std::string expected;
};

TEST_F(ImageFilters, CcittAllWhiteRows) {
    // Two rows of 16 white pixels, one-dimensional: the white run code of
    // 16 is 101010, so the data is 101010 101010 and four padding bits.
    const std::string data = "\xAA\xA0";
    // Two rows of 16 pixels at one bit each make 4 bytes. White is a 1 bit when black_is_1 is 0,
    // and a 0 bit otherwise. The zero bytes need the counted constructor, since a literal would
    // end at its first zero.
    const FaxCase cases[] = {{0, "\xFF\xFF\xFF\xFF"}, {1, std::string(4, '\0')}};
    for (const FaxCase& c : cases) {
        int slot = CCITTFaxDecodeInit(S(data), 0, 0, 0, 16, 2, c.black_is_1);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(std::string(PS_fileptr(slot)->name), "CCITTFaxDecode");
        EXPECT_EQ(ReadAll(PS_fileptr(slot)), c.expected) << c.black_is_1;
        PS_closefile(slot);
    }
}

TEST_F(ImageFilters, CcittCopiesWhatItConsumesAndRefusesBadSources) {
    Collector copy;
    PS_SetCopyTarget(copy.stream());
    int slot = CCITTFaxDecodeInit(S("\xAA\xA0"), 0, 0, 0, 16, 2, 0);
    ASSERT_GE(slot, 0);
    ReadAll(PS_fileptr(slot));
    // The copy holds both source bytes whole, the four padding bits of the second one included.
    EXPECT_EQ(copy.text(), "\xAA\xA0");
    int before = OpenSlots();
    // An integer is no data source: both functions must answer -1, and the count below shows that
    // the refusal leaves no slot taken.
    EXPECT_EQ(CCITTFaxDecodeInit(I(3), 0, 0, 0, 16, 2, 0), -1);
    EXPECT_EQ(DCTDecodeInit(I(3), 0), -1);
    EXPECT_EQ(OpenSlots(), before);
}

}  // namespace
