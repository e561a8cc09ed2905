// Data encoded by ghostscript's filters decodes byte-exact with our
// decoders, and what our encoders write decodes in ghostscript.
#include "codec_driver.h"

#include "platform/process.h"
#include "ps/filters/ascii85_decode.h"
#include "ps/filters/asciihex_decode.h"
#include "ps/filters/eexec.h"
#include "ps/filters/flate.h"
#include "ps/filters/lzw_decode.h"
#include "ps/filters/lzw_encode.h"
#include "ps/filters/predictor.h"
#include "ps/filters/runlength_decode.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace pellix::ps;
using namespace pellix::ps::testing;

namespace {

// For decoders whose messages a test does not look at.
const auto quiet = [](const std::string&) {};

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& p, const std::vector<uint8_t>& data) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// Text with repeats (so LZW tables fill and clear) mixed with binary runs
// and smooth "image" rows (so predictors matter).
std::vector<uint8_t> sample_data(std::size_t rows, std::size_t row_bytes) {
    // The fixed seed makes the data the same in each run.
    std::mt19937 random(5);
    const std::string words[] = {"\\documentclass", "{article}", " the ", "TeX ", "\n", "%%", "(x) "};
    std::vector<uint8_t> data;
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < row_bytes; ++x) {
            // The content changes every 20 rows: 0 to 19 are smooth, 20 to 39 random, 40 to 59
            // text, and then it starts over. In the smooth rows neighbours differ by 3 across and
            // 1 down, modulo 256.
            switch ((y / 20) % 3) {
            case 0: data.push_back(static_cast<uint8_t>(x * 3 + y)); break;
            case 1: data.push_back(static_cast<uint8_t>(random())); break;
            default: {
                // The word changes every five columns, while the letter follows the column: at row
                // 40, column 5 the index is 41 % 7 = 6, and letter 5 % 4 = 1 of that word is x.
                const std::string& w = words[(x / 5 + y) % 7];
                data.push_back(static_cast<uint8_t>(w[x % w.size()]));
            }
            }
        }
    }
    return data;
}

class CodecsAgainstGhostscript : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "codecs";
        fs::create_directories(dir_);
    }
    // The script file is closed before ghostscript starts, as the stream is a temporary. A failed
    // assertion returns from this helper alone, so the comparisons in the test still run and
    // report too.
    void run_gs(const std::string& program) {
        std::ofstream(dir_ / "run.ps") << program;
        auto r = pellix::platform::run_command({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE",
                                                "-dNOSAFER", (dir_ / "run.ps").string()});
        ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Copies file `from` through a filter chain into file `to`; `make` is
// PostScript that turns the file on the stack into the filter.
std::string copy_through(const std::string& from, const std::string& to, const std::string& make,
                         bool decode) {
    // The filter sits on the reading side to decode and on the writing side to encode. The text of
    // make follows the file, so operands such as the 128 of RunLengthEncode land above it on the
    // stack, as filter expects.
    std::ostringstream ps;
    if (decode)
        ps << "/in (" << from << ") (r) file " << make << " def /out (" << to << ") (w) file def\n";
    else
        ps << "/raw (" << to << ") (w) file def /in (" << from << ") (r) file def /out raw " << make << " def\n";
    // When encoding, out must close before raw, because closing a filter writes its remaining data
    // into the file beneath it. The last short piece is written before the loop tests for the end.
    ps << "{ in 65536 string readstring exch out exch writestring not { exit } if } loop\n"
       << "out closefile in closefile " << (decode ? "" : "raw closefile ") << "\n";
    return ps.str();
}

TEST_F(CodecsAgainstGhostscript, OurDecodersReadGhostscriptsEncoders) {
    // A row is 97 * 3 = 291 bytes and the data 87300, more than one 65536-byte read of the copy
    // loop.
    const std::size_t columns = 97, colors = 3;
    const std::vector<uint8_t> data = sample_data(300, columns * colors);
    write_file(dir_ / "data.bin", data);

    std::vector<std::pair<std::string, std::string>> encoders = {
        {"a85", "/ASCII85Encode filter"},
        {"hex", "/ASCIIHexEncode filter"},
        {"lzw", "/LZWEncode filter"},
        {"rle", "128 /RunLengthEncode filter"},
        {"flate", "/FlateEncode filter"},
    };
    for (int p : {2, 10, 11, 12, 13, 14, 15})
        encoders.push_back({"flate-p" + std::to_string(p),
                            "<< /Predictor " + std::to_string(p) + " /Columns 97 /Colors 3 >> /FlateEncode filter"});
    // This case and the next describe the same 291-byte rows with narrower samples: 194 * 3 * 4
    // and 388 * 3 * 2 are both 2328 bits. That way data.bin serves all cases and divides into
    // whole rows.
    encoders.push_back({"flate-p2-bpc4", "<< /Predictor 2 /Columns 194 /Colors 3 /BitsPerComponent 4 >> /FlateEncode filter"});
    encoders.push_back({"flate-p15-bpc2", "<< /Predictor 15 /Columns 388 /Colors 3 /BitsPerComponent 2 >> /FlateEncode filter"});

    std::string program;
    for (const auto& [name, make] : encoders)
        program += copy_through(path("data.bin"), path(name + ".enc"), make, false);
    // eexecEncode does not close its hex target: write the chain by hand.
    program += "/raw (" + path("eexec.enc") + ") (w) file def /hex raw /ASCIIHexEncode filter def\n"
               "/out hex 55665 /eexecEncode filter def /in (" + path("data.bin") + ") (r) file def\n"
               "{ in 65536 string readstring exch out exch writestring not { exit } if } loop\n"
               "out closefile hex closefile raw closefile in closefile\n";
    // One ghostscript run writes all the encoded files, so it has to come before the first decoder
    // reads one.
    run_gs(program);

    // The 256-byte output window spreads the data over more than 340 calls, so the decoders must
    // carry their state from one to the next.
    auto decode_with = [&](auto& decoder, const std::string& name) {
        return run_decoder(decoder, read_file(dir_ / (name + ".enc")), 4096, 256);
    };
    {
        Ascii85Decoder d(quiet);
        EXPECT_EQ(decode_with(d, "a85"), data);
    }
    {
        AsciiHexDecoder d(quiet);
        EXPECT_EQ(decode_with(d, "hex"), data);
    }
    {
        std::vector<std::string> messages;
        // LZW data from ghostscript should decode without complaint, so the messages are kept and
        // checked after the data.
        LzwDecoder d([&](const std::string& m) { messages.push_back(m); });
        EXPECT_EQ(decode_with(d, "lzw"), data);
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
    {
        RunLengthDecoder d;
        EXPECT_EQ(decode_with(d, "rle"), data);
    }
    {
        FlateDecoder d(quiet);
        EXPECT_EQ(decode_with(d, "flate"), data);
    }
    {
        // Undoes both layers of the chain written by hand above, the digit pairs and the cipher,
        // so kEexecKey has to match the 55665 given there.
        EexecHexDecoder d(kEexecKey);
        EXPECT_EQ(decode_with(d, "eexec"), data);
    }
    struct Predicted {
        std::string name;
        PredictorParams params;
    };
    std::vector<Predicted> predicted;
    // The names must match those of the encoder list, as they lead to the files. The braces hold
    // predictor, columns, colours and bits per component, in that order.
    for (int p : {2, 10, 11, 12, 13, 14, 15})
        predicted.push_back({"flate-p" + std::to_string(p), {p, 97, 3, 8}});
    predicted.push_back({"flate-p2-bpc4", {2, 194, 3, 4}});
    predicted.push_back({"flate-p15-bpc2", {15, 388, 3, 2}});
    for (const Predicted& c : predicted) {
        // Inflating gives rows that are still predicted, with a tag byte in front of each for PNG,
        // and the second decoder restores them. Each case needs new decoders, because both the row
        // above and the end of data are remembered.
        FlateDecoder inflate(quiet);
        std::vector<uint8_t> rows = decode_with(inflate, c.name);
        PredictorDecoder predictor(c.params, quiet);
        // Windows of 1000 bytes are no multiple of 291 or 292, so rows are split between calls.
        EXPECT_EQ(run_decoder(predictor, rows, 1000, 256), data) << c.name;
    }
}

TEST_F(CodecsAgainstGhostscript, GhostscriptReadsOurEncoders) {
    const std::vector<uint8_t> data = sample_data(200, 211);
    write_file(dir_ / "data.bin", data);

    std::vector<uint8_t> lzw;
    LzwLiteralEncoder lzw_encoder;
    lzw_encoder.encode(data, lzw);
    // finish ends the stream and has to follow the last encode, before the file is written.
    lzw_encoder.finish(lzw);
    write_file(dir_ / "ours.lzw", lzw);

    for (int level : {1, 9}) {
        std::vector<uint8_t> flate;
        FlateEncoder flate_encoder(level, quiet);
        flate_encoder.encode(data, flate);
        flate_encoder.finish(flate);
        write_file(dir_ / ("ours" + std::to_string(level) + ".flate"), flate);
    }

    // Like a font, start with four bytes that gs's decoder drops (ours
    // delivers them, and the font loader skips them).
    std::vector<uint8_t> eexec = {0x11, 0x22, 0x33, 0x44};
    // The four bytes are enciphered together with the data, making 42204 bytes, of which
    // ghostscript should give back the last 42200.
    eexec.insert(eexec.end(), data.begin(), data.end());
    EexecEncoder(kEexecKey).encode(eexec);
    write_file(dir_ / "ours.eexec", eexec);

    // The four programs share one run and reuse the names in and out; each closes its files before
    // the next defines them again.
    run_gs(copy_through(path("ours.lzw"), path("lzw.out"), "/LZWDecode filter", true) +
           copy_through(path("ours1.flate"), path("flate1.out"), "/FlateDecode filter", true) +
           copy_through(path("ours9.flate"), path("flate9.out"), "/FlateDecode filter", true) +
           copy_through(path("ours.eexec"), path("eexec.out"), "55665 /eexecDecode filter", true));
    EXPECT_EQ(read_file(dir_ / "lzw.out"), data);
    EXPECT_EQ(read_file(dir_ / "flate1.out"), data);
    EXPECT_EQ(read_file(dir_ / "flate9.out"), data);
    EXPECT_EQ(read_file(dir_ / "eexec.out"), data);
}

}  // namespace
