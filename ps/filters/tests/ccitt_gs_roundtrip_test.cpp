// Fax data written by ghostscript's CCITTFaxEncode decodes to the bits it
// was made from, for every coding, alignment, EOL and polarity setting.
#include "ps/filters/ccitt_decoder.h"

#include "platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using pellix::ps::CCITTFaxDecoder;
using pellix::ps::CCITTFaxParams;

namespace {

// The reference picture for one case. Its polarity is fixed, and the test inverts data where
// BlackIs1 calls for it.
struct Image {
    int columns;
    int rows;
    std::vector<uint8_t> bits;  // packed rows, 1 = white
};

// Rows of random runs, with repeated rows and all-white and all-black rows,
// so that every mode of two-dimensional coding occurs.
Image make_image(int columns, int rows, unsigned seed) {
    // A fixed seed gives the same picture in each run, so a failing case can be repeated.
    std::mt19937 random(seed);
    const int row_bytes = (columns + 7) / 8;
    // Everything starts white, so the loops only clear bits for black and the padding bits stay
    // set.
    Image image{columns, rows, std::vector<uint8_t>(std::size_t(row_bytes) * rows, 0xFF)};
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = &image.bits[std::size_t(y) * row_bytes];
        int kind = static_cast<int>(random() % 6);
        // The first row has none above it to copy, so kind 0 falls through to random runs there.
        if (y > 0 && kind == 0) {
            std::copy(row - row_bytes, row, row);
            continue;
        }
        if (kind == 1)
            continue;  // all white
        bool black = kind == 2;
        int mean = 1 + static_cast<int>(random() % 40);
        for (int x = 0; x < columns;) {
            // For kind 2 the first run is black and spans the whole row. Other runs are 1 to 2 *
            // mean pixels long, at most 80, and can pass the row's end, which is why the inner
            // loop clips them.
            int run = black && kind == 2 ? columns : 1 + static_cast<int>(random() % (2 * mean));
            for (int i = x; i < std::min(columns, x + run); ++i)
                if (black)
                    row[i / 8] &= static_cast<uint8_t>(~(0x80 >> (i % 8)));
            x += run;
            black = !black;
        }
    }
    return image;
}

struct Setting {
    int k;
    bool byte_align;
    bool end_of_line;
    bool black_is_1;
};

// Serves as file name and as label in failures, so it must differ for each case. The flag follows
// its label directly: BlackIs1 off at width 64 ends in _b10_w64.
std::string name_of(const Setting& s, int columns) {
    std::ostringstream o;
    o << "k" << s.k << "_align" << s.byte_align << "_eol" << s.end_of_line << "_b1"
      << s.black_is_1 << "_w" << columns;
    return o.str();
}

class CCITTFaxRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // PELLIX_TEST_ROOT must be set in the environment, as its value is the base of the path.
        dir_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "ccitt";
        fs::create_directories(dir_);
    }
    fs::path dir_;
};

TEST_F(CCITTFaxRoundTrip, GhostscriptEncodedDataDecodesToTheOriginalBits) {
    // The widths sit around the byte boundary at 8 and around 64, where fax runs begin to need a
    // make-up code; 1728 is the standard fax line.
    const int widths[] = {1, 7, 8, 9, 63, 64, 65, 200, 1728, 2000};
    std::vector<Setting> settings;
    // K of -1 is purely two-dimensional, 0 one-dimensional and 2 mixed. With three flags that
    // makes 24 settings, or 240 cases over the ten widths.
    for (int k : {-1, 0, 2})
        for (bool align : {false, true})
            for (bool eol : {false, true})
                for (bool b1 : {false, true})
                    settings.push_back({k, align, eol, b1});

    // One ghostscript run encodes every case.
    std::ostringstream program;
    std::vector<std::pair<std::string, std::pair<Setting, Image>>> cases;
    unsigned seed = 1;
    for (const Setting& s : settings) {
        for (int w : widths) {
            std::string name = name_of(s, w);
            Image image = make_image(w, 37, seed++);
            // With BlackIs1 the unencoded data has 1 for black.
            std::vector<uint8_t> raw = image.bits;
            // This flips the padding bits as well, which does no harm because the comparison masks
            // them out.
            if (s.black_is_1)
                for (auto& b : raw)
                    b = static_cast<uint8_t>(~b);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before ghostscript reads it.
            std::ofstream((dir_ / (name + ".raw")).string(), std::ios::binary)
                .write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
            // The operands go on the stack as input name, output name and dictionary; encode takes
            // them off in reverse, the dictionary first.
            program << "(" << (dir_ / (name + ".raw")).string() << ") (" << (dir_ / (name + ".fax")).string()
                    << ") << /K " << s.k << " /Columns " << w << " /Rows " << image.rows
                    << " /EncodedByteAlign " << (s.byte_align ? "true" : "false")
                    << " /EndOfLine " << (s.end_of_line ? "true" : "false")
                    << " /BlackIs1 " << (s.black_is_1 ? "true" : "false") << " >> encode\n";
            cases.push_back({name, {s, image}});
        }
    }
    const fs::path script = dir_ / "encode.ps";
    // readstring leaves the piece it read under a flag that turns false at the end of the file.
    // The piece is written before the flag is tested, so the last short one is not lost.
    std::ofstream(script) << "/encode { /p exch def (w) file p /CCITTFaxEncode filter /out exch def\n"
                             "  (r) file /in exch def /buf 4096 string def\n"
                             "  { in buf readstring exch out exch writestring not { exit } if } loop\n"
                             "  out closefile in closefile } def\n"
                          << program.str();
    // NOSAFER lets the script open the files by path.
    auto gs = pellix::platform::run_command(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", script.string()});
    ASSERT_EQ(gs.exit_code, 0) << gs.output;

    for (const auto& [name, setting_image] : cases) {
        const auto& [s, image] = setting_image;
        std::ifstream in((dir_ / (name + ".fax")).string(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(data.empty()) << name;

        CCITTFaxParams params;
        params.k = s.k;
        params.columns = image.columns;
        params.encoded_byte_align = s.byte_align;
        params.end_of_line = s.end_of_line;
        params.black_is_1 = s.black_is_1;  // decoding inverts back
        std::size_t next = 0;
        std::vector<std::string> errors;
        CCITTFaxDecoder decoder(
            params, [&] { return next < data.size() ? int(data[next++]) : -1; },
            [&](const std::string& e) { errors.push_back(e); });

        const int row_bytes = (image.columns + 7) / 8;
        // Keeps the used bits of the last byte: 9 columns give a shift of 7 and the mask 0x80,
        // while 8 columns give a shift of 0 and 0xFF.
        const uint8_t last_mask = static_cast<uint8_t>(0xFF << ((8 - image.columns % 8) % 8));
        std::vector<uint8_t> row;
        int y = 0;
        for (; decoder.next_row(row); ++y) {
            // Must come before the comparison, which would otherwise index past the end of the
            // picture.
            ASSERT_LT(y, image.rows) << name << ": more rows than encoded";
            if (s.black_is_1)
                for (auto& b : row)
                    b = static_cast<uint8_t>(~b);
            for (int i = 0; i < row_bytes; ++i) {
                uint8_t mask = i == row_bytes - 1 ? last_mask : 0xFF;
                ASSERT_EQ(row[i] & mask, image.bits[std::size_t(y) * row_bytes + i] & mask)
                    << name << " row " << y << " byte " << i;
            }
        }
        // The loop also stops when rows run out early, so the count is checked on its own.
        EXPECT_EQ(y, image.rows) << name;
        EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
    }
}

}  // namespace
