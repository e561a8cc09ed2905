// PK fonts made here by mktexpk, decoded glyph by glyph and compared with
// pktype's header facts and with the images gftype draws of the same font
// (converted back to GF by pktogf).
#include <gtest/gtest.h>
#include <map>
#include <regex>

#include "dvi/pk_glyph.h"
#include "message_capture.h"
#include "peer_support.h"

namespace {

// One resolution and the Metafont mode that goes with it. The dpi also names the test, so no two
// cases may share it.
struct PKCase {
    int dpi;
    const char* mode;
};

// What the peer programs say of one character: the numbers come from pktype, the image from
// gftype.
struct PeerGlyph {
    int32_t tfm_width = 0, dx = 0;
    uint32_t width = 0, height = 0;
    int32_t hoff = 0, voff = 0;
    int dyn_f = 0;
    std::vector<std::string> image;  // gftype's rows, trailing blanks removed
};

// Applied to both sides of the image comparison, so blanks at a row's end never count. An
// all-blank row becomes "" but remains a row, so heights still have to agree.
std::string trim_right(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Reads two listings into one map keyed by character code. In each, a line naming a character sets
// the code that the following lines belong to; lines before the first such line are ignored.
std::map<int, PeerGlyph> peer_glyphs(const std::string& pk, const std::string& gf)
{
    std::map<int, PeerGlyph> glyphs;
    static const std::regex flag(R"(Character = (\d+))");
    static const std::regex dyn(R"(Dynamic packing variable = (\d+))");
    static const std::regex widths(R"(TFM width = (-?\d+)\s+dx = (-?\d+))");
    static const std::regex size(
        R"(Height = (\d+)\s+Width = (\d+)\s+X-offset = (-?\d+)\s+Y-offset = (-?\d+))");
    int code = -1;
    for (const std::string& line : Split_Lines(Run_Program({"pktype", pk}).output)) {
        std::smatch m;
        if (std::regex_search(line, m, flag)) {
            code = std::stoi(m[1]);
        } else if (code >= 0 && std::regex_search(line, m, dyn)) {
            glyphs[code].dyn_f = std::stoi(m[1]);
        } else if (code >= 0 && std::regex_search(line, m, widths)) {
            glyphs[code].tfm_width = std::stoi(m[1]);
            glyphs[code].dx = std::stoi(m[2]);
        } else if (code >= 0 && std::regex_search(line, m, size)) {
            // The listing gives height before width, so group 1 is the height.
            glyphs[code].height = std::stoul(m[1]);
            glyphs[code].width = std::stoul(m[2]);
            glyphs[code].hoff = std::stoi(m[3]);
            glyphs[code].voff = std::stoi(m[4]);
        }
    }
    static const std::regex beginning(R"(^\d+: beginning of char (\d+))");
    bool in_image = false;
    // Starting again from -1 keeps gftype's opening lines from being added to the last character
    // pktype listed.
    code = -1;
    for (const std::string& line : Split_Lines(Run_Program({"gftype", "-images", gf}).output)) {
        std::smatch m;
        if (std::regex_search(line, m, beginning)) {
            code = std::stoi(m[1]);
            in_image = false;
        } else if (code >= 0 && line.starts_with(".<--This pixel's lower left")) {
            // Rows are the lines between the lower-left and upper-left markers. Both markers are
            // tested before in_image, so neither is stored as a row.
            in_image = true;
        } else if (line.starts_with(".<--This pixel's upper left")) {
            in_image = false;
        } else if (in_image) {
            glyphs[code].image.push_back(trim_right(line));
        }
    }
    return glyphs;
}

class PKPeerTest : public ::testing::TestWithParam<PKCase> {
protected:
    MessageCapture capture;
};

TEST_P(PKPeerTest, EveryGlyphOfCmr10DecodesBitExact)
{
    TempFolder folder;
    const std::string dpi = std::to_string(GetParam().dpi);
    // Equal --dpi and --bdpi go with magnification 1. TEXMFVAR points into the temporary folder,
    // so what is stored under it is removed with the folder.
    ProgramRun made = Run_Program({"mktexpk", "--dpi", dpi, "--bdpi", dpi, "--mag", "1",
                                   "--mfmode", GetParam().mode, "cmr10"},
                                  folder.path(), {"TEXMFVAR=" + folder.file("var")});
    std::vector<std::string> made_lines = Split_Lines(made.output);
    ASSERT_EQ(made.exit_code, 0);
    ASSERT_FALSE(made_lines.empty());
    // The font's path is taken from the last line, so other output may come before it.
    const std::string pk = made_lines.back();
    const std::string gf = folder.file("cmr10.gf");
    ASSERT_EQ(Run_Program({"pktogf", pk, gf}).exit_code, 0);
    std::map<int, PeerGlyph> expected = peer_glyphs(pk, gf);
    ASSERT_EQ(expected.size(), 128u);

    auto bytes = Read_Bytes(pk);
    // Byte 2 holds the comment's length, so it must exist before it is read. With a 20-byte
    // comment the first packet starts at 3 + 20 + 16 = 39.
    ASSERT_GT(bytes.size(), 3u);
    // Preamble: pre, id 89, comment, design size, checksum, hppp, vppp.
    size_t pos = 3 + bytes[2] + 16;
    std::set<int> decoded;
    std::set<int> dyn_f_seen;
    // 245 is the PK postamble command, which ends the character packets.
    while (pos < bytes.size() && bytes[pos] != 245) {
        PK_Glyph glyph;
        ASSERT_GT(PK_Decode_Glyph(bytes.data() + pos, bytes.size() - pos, &glyph), 0u);
        // Checked before the lookup below, because operator[] would quietly add an empty entry for
        // an unknown code.
        ASSERT_TRUE(expected.count(glyph.code)) << glyph.code;
        const PeerGlyph& peer = expected[glyph.code];
        EXPECT_EQ(glyph.tfm_width, peer.tfm_width);
        EXPECT_EQ(glyph.dx, peer.dx);
        EXPECT_EQ(glyph.width, peer.width);
        EXPECT_EQ(glyph.height, peer.height);
        EXPECT_EQ(glyph.hoff, peer.hoff);
        EXPECT_EQ(glyph.voff, peer.voff);
        EXPECT_EQ(glyph.dyn_f, peer.dyn_f);
        // The raster is redrawn with gftype's characters, '*' for black and a blank for white, so
        // a mismatch prints as two comparable pictures.
        std::vector<std::string> image;
        for (uint32_t y = 0; y < glyph.height; ++y) {
            std::string row;
            for (uint32_t x = 0; x < glyph.width; ++x)
                row.push_back(glyph.pixel(x, y) ? '*' : ' ');
            image.push_back(trim_right(row));
        }
        EXPECT_EQ(image, peer.image) << "character " << glyph.code;
        // As a set, it counts a repeated code once. Each code was found in expected, so 128
        // distinct ones mean that no character was left out.
        decoded.insert(static_cast<int>(glyph.code));
        dyn_f_seen.insert(glyph.dyn_f);
        // Moves to the next packet; this relies on packet_end counting from the pointer handed to
        // the decoder.
        pos += glyph.packet_end;
    }
    EXPECT_EQ(decoded.size(), 128u);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(capture.messages.empty()) << capture.messages.front();
    // Both raster forms were met.
    EXPECT_GT(dyn_f_seen.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(TeXLive, PKPeerTest,
                         ::testing::Values(PKCase{600, "ljfour"}, PKCase{72, "mactrue"}),
                         [](const auto& info) { return std::to_string(info.param.dpi) + "dpi"; });

}  // namespace
