// The graphics family's decode filters on data ghostscript encoded: CCITT
// fax rows come back exactly, JPEG samples as ghostscript decodes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/gs_oracle.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

// gs's encoding of data through the filter, as hex digits ending in '>'.
std::string gs_encode(const std::string& data, const std::string& filter) {
    int status = 0;
    // enc writes into hex, and hex writes to standard output. enc must close first, so that its
    // last bytes reach hex before hex ends the data with '>'.
    const std::string out = GS_Run("/hex (%stdout) (w) file /ASCIIHexEncode filter def /enc hex " + filter +
                                       " filter def enc " + data + " writestring enc closefile hex closefile\n",
                                   &status);
    EXPECT_EQ(status, 0) << out;
    std::string digits;
    // Drops the line breaks of the hex output; '>' stays as the end mark for the decoder.
    for (char c : out)
        if (std::isxdigit(static_cast<unsigned char>(c)) || c == '>') digits += c;
    return digits;
}

// The bytes of the string on top of our operand stack.
std::vector<int> top_bytes() {
    std::vector<int> bytes;
    const PSObject& s = PS_top();
    // Without the cast, bytes from 0x80 up would turn negative where char is signed, and 0xF0
    // would compare as -16.
    for (uint32_t i = 0; i < s.length; ++i) bytes.push_back(static_cast<unsigned char>(s.value.string[i]));
    return bytes;
}

class DeviceFilters : public GraphicsKernel {
protected:
    void SetUp() override {
        GraphicsKernel::SetUp();
        // A skip in SetUp also keeps the test body from running.
        if (!GS_Available()) GTEST_SKIP() << "needs gs";
    }
};

TEST_F(DeviceFilters, FaxRowsComeBackExactly) {
    const std::string rows = "<F00F 0FF0 FFFF 0000 AA55 55AA C3C3 8001>";
    // K selects the coding: 0 is one-dimensional Group 3, negative is Group 4, positive mixes one-
    // and two-dimensional rows. Each dictionary goes to encoder and decoder alike, so BlackIs1
    // cancels out and the same bytes are expected.
    for (const char* params : {"<< /K 0 /Columns 16 >>", "<< /K -1 /Columns 16 >>",
                               "<< /K 2 /Columns 16 /EncodedByteAlign true >>", "<< /K -1 /Columns 16 /BlackIs1 true >>"}) {
        const std::string hex = gs_encode(rows, std::string(params) + " /CCITTFaxEncode");
        ASSERT_FALSE(hex.empty()) << params;
        PS_ocount = 0;
        // The final pop drops readstring's flag and leaves the string on top for top_bytes. A
        // short read yields a shorter string, which the comparison catches.
        ASSERT_EQ(RunPS(("(" + hex + ") /ASCIIHexDecode filter " + params + " /CCITTFaxDecode filter 16 string readstring pop")
                            .c_str()),
                  0)
            << params << " " << LastErrorName();
        const std::vector<int> expected = {0xF0, 0x0F, 0x0F, 0xF0, 0xFF, 0xFF, 0x00, 0x00,
                                           0xAA, 0x55, 0x55, 0xAA, 0xC3, 0xC3, 0x80, 0x01};
        EXPECT_EQ(top_bytes(), expected) << params;
    }
}

TEST_F(DeviceFilters, JpegSamplesAsGhostscriptDecodesThem) {
    std::string samples = "<";
    for (int i = 0; i < 64; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", (i * 37 + (i / 8) * 11) & 0xFF);
        samples += byte;
    }
    samples += ">";
    const std::string hex = gs_encode(samples, "<< /Columns 8 /Rows 8 /Colors 1 >> /DCTEncode");
    ASSERT_FALSE(hex.empty());
    int status = 0;
    // JPEG is lossy, so the reference is gs's own decoding of the same data, not the samples. The
    // forall prints each byte as a number.
    const std::string decoded = GS_Run("(" + hex + ") /ASCIIHexDecode filter /DCTDecode filter 64 string readstring pop "
                                       "{ = } forall\n",
                                       &status);
    ASSERT_EQ(status, 0) << decoded;
    const std::vector<double> reference = GS_Numbers(decoded);
    ASSERT_EQ(reference.size(), 64u);
    PS_ocount = 0;
    ASSERT_EQ(RunPS(("(" + hex + ") /ASCIIHexDecode filter /DCTDecode filter 64 string readstring pop").c_str()), 0)
        << LastErrorName();
    const std::vector<int> ours = top_bytes();
    ASSERT_EQ(ours.size(), 64u);
    // Two decoders may round the inverse transform differently, hence the tolerance of one step.
    for (size_t i = 0; i < 64; ++i) EXPECT_NEAR(ours[i], reference[i], 1) << i;
}

}  // namespace
