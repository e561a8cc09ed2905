// JPEG files made by cjpeg and ghostscript decode to the same samples as
// djpeg (grey and RGB, baseline and progressive) and as ghostscript's own
// DCTDecode (CMYK, which PNM cannot hold).
#include "ps/filters/dct_decoder.h"

#include "platform/process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using pellix::platform::run_command;
using pellix::ps::DCTDecoder;

namespace {

// A file that can't be opened gives an empty vector, not an error: the stream iterator then equals
// the end iterator at once.
std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Hands the decoder the whole file as one span, then collects rows until next_row() gives an empty
// one. `components` is written only once start() has succeeded, so callers set it beforehand; a
// failed start shows as an empty result.
std::vector<uint8_t> decode_all(const std::vector<uint8_t>& jpeg, int& components) {
    bool given = false;
    DCTDecoder decoder(
        [&]() -> std::span<const uint8_t> {
            if (given)
                return {};
            // The second call must give an empty span, which marks the end of the input; without
            // the flag the same file would be served again and again.
            given = true;
            return jpeg;
        },
        [](const std::string&) {});
    std::vector<uint8_t> samples;
    if (!decoder.start())
        return samples;
    components = decoder.components();
    for (auto row = decoder.next_row(); !row.empty(); row = decoder.next_row())
        samples.insert(samples.end(), row.begin(), row.end());
    return samples;
}

// The samples of a binary PNM file (P5 or P6 with maxval 255).
std::vector<uint8_t> pnm_samples(const std::vector<uint8_t>& pnm) {
    // The four fields are the magic, width, height and maxval. For "P6\n97 61\n255\n" the loop
    // stops on the newline after 255.
    std::size_t pos = 0;
    int fields = 0;
    while (fields < 4 && pos < pnm.size()) {
        while (pos < pnm.size() && isspace(pnm[pos]))
            ++pos;
        while (pos < pnm.size() && !isspace(pnm[pos]))
            ++pos;
        ++fields;
    }
    // Exactly one whitespace byte separates maxval from the samples. Skipping more would eat
    // samples that happen to have a blank's value, such as 10 or 32.
    return {pnm.begin() + std::ptrdiff_t(pos + 1), pnm.end()};
}

class DCTPeer : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "dct";
        fs::create_directories(dir_);
        // A 97x61 RGB picture with smooth areas and hard edges.
        std::ofstream ppm(dir_ / "in.ppm", std::ios::binary);
        ppm << "P6\n97 61\n255\n";
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                // Red runs from 0 to 255 at x = 96, green reaches 240 at y = 60, and blue is a
                // checkerboard of 8-pixel squares in 0 and 255. As 97 and 61 aren't multiples of
                // 8, the last blocks of rows and columns are partly filled.
                char rgb[3] = {char(x * 255 / 96), char(y * 4), char(((x / 8 + y / 8) % 2) * 255)};
                ppm.write(rgb, 3);
            }
    }
    fs::path dir_;
};

TEST_F(DCTPeer, MatchesDjpeg) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"baseline", {}},
        {"progressive", {"-progressive"}},
        {"grey", {"-grayscale"}},
        {"restart", {"-restart", "2", "-optimize"}},
    };
    for (const Case& c : cases) {
        fs::path jpg = dir_ / (std::string(c.name) + ".jpg");
        std::vector<std::string> cjpeg = {"cjpeg"};
        cjpeg.insert(cjpeg.end(), c.options.begin(), c.options.end());
        cjpeg.insert(cjpeg.end(), {"-outfile", jpg.string(), (dir_ / "in.ppm").string()});
        auto made = run_command(cjpeg);
        ASSERT_EQ(made.exit_code, 0) << made.output;
        // Each case overwrites out.pnm, so the exit code is checked before comparing: otherwise
        // the picture of the case before could be read.
        auto djpeg = run_command({"djpeg", "-pnm", "-outfile", (dir_ / "out.pnm").string(), jpg.string()});
        ASSERT_EQ(djpeg.exit_code, 0) << djpeg.output;

        int components = 0;
        // The vectors' sizes are compared too, which covers the component count: 97 * 61 * 3 =
        // 17751 samples in colour, 5917 in grey.
        EXPECT_EQ(decode_all(file_bytes(jpg), components), pnm_samples(file_bytes(dir_ / "out.pnm")))
            << c.name;
    }
}

TEST_F(DCTPeer, CmykMatchesGhostscript) {
    const fs::path jpg = dir_ / "cmyk.jpg";
    const fs::path raw = dir_ / "cmyk.raw";
    // Encode a CMYK ramp with DCTEncode, then decode it with DCTDecode.
    std::string program =
        "/w 40 def /h 24 def /data w h mul 4 mul string def\n"
        "0 1 h 1 sub { /y exch def 0 1 w 1 sub { /x exch def\n"
        "  data y w mul x add 4 mul x 6 mul put\n"
        "  data y w mul x add 4 mul 1 add y 10 mul put\n"
        "  data y w mul x add 4 mul 2 add x y add 3 mul 255 and put\n"
        "  data y w mul x add 4 mul 3 add 128 put } for } for\n"
        "/jf (" + jpg.string() + ") (w) file def jf << /Columns w /Rows h /Colors 4 >> /DCTEncode filter\n"
        "dup data writestring closefile jf closefile\n"
        "(" + raw.string() + ") (w) file (" + jpg.string() + ") (r) file /DCTDecode filter\n"
        "{ 2 copy 4096 string readstring exch 3 -1 roll exch writestring not { exit } if } loop\n"
        "closefile closefile\n";
    // The unnamed stream closes at the end of this statement, so the program is fully on disk
    // before gs starts.
    std::ofstream(dir_ / "cmyk.ps") << program;
    // -dNOSAFER lets the program open its output files for writing.
    auto gs = run_command({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER",
                           (dir_ / "cmyk.ps").string()});
    ASSERT_EQ(gs.exit_code, 0) << gs.output;

    int components = 0;
    std::vector<uint8_t> ours = decode_all(file_bytes(jpg), components);
    EXPECT_EQ(components, 4);
    // Both sides hold interleaved samples, four a pixel: 40 * 24 * 4 = 3840 bytes.
    EXPECT_EQ(ours, file_bytes(raw));
}

}  // namespace
