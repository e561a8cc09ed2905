// Every glyph of a real PK font through the PK filter, against the runs
// that pktype prints for it.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dvi/texpk/texpk_family.h"
#include "platform/process.h"
#include "ps/tests/filter_test_support.h"

using namespace pstest;

namespace {

struct Packet {
    long offset = 0;
    int code = 0;
    int width = 0;
    int height = 0;
    std::string runs;  // pktype's run text: (white) black [repeat]
};

// Builds the list as a small state machine: a flag byte line opens a packet, and the later size
// and run lines fill the newest one. Lines that come before the first packet or match no pattern
// are dropped, and run text counts only once a nonzero height has been read.
std::vector<Packet> pktype_packets(const std::string& text) {
    static const std::regex start(R"(^(\d+):  Flag byte = \d+  Character = (\d+))");
    static const std::regex size(R"(^  Height = (\d+)  Width = (\d+))");
    static const std::regex runs(R"(^  [\[\]\(\)0-9 ]+$)");
    std::vector<Packet> packets;
    std::istringstream lines(text);
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, m, start)) {
            packets.push_back({std::stol(m[1]), std::stoi(m[2]), 0, 0, {}});
        } else if (!packets.empty() && std::regex_search(line, m, size)) {
            packets.back().height = std::stoi(m[1]);
            packets.back().width = std::stoi(m[2]);
        } else if (!packets.empty() && packets.back().height && std::regex_match(line, runs)) {
            // A glyph's runs can spread over several lines. Each matched line begins with two
            // spaces, so joining them without a separator cannot fuse two numbers.
            packets.back().runs += line;
        }
    }
    return packets;
}

// The raster the runs describe, laid out as the filter delivers it. A
// repeat count applies to the row that the runs complete next, as in the
// PK reading algorithm.
std::string raster_of(const Packet& p) {
    size_t row_bytes = static_cast<size_t>((p.width + 7) / 8);
    std::vector<std::string> rows;
    std::string row(row_bytes, '\0');
    int x = 0, repeat = 0;
    // Emits the current row once plus `repeat` copies, so [2] gives three equal rows, then clears
    // the state because a repeat count holds for one row only.
    auto finish_row = [&] {
        for (int i = 0; i <= repeat; ++i) rows.push_back(row);
        row.assign(row_bytes, '\0');
        x = 0;
        repeat = 0;
    };
    std::istringstream tokens(p.runs);
    for (char c; tokens >> c;) {
        if (c == '[') {
            // The second extraction swallows the closing bracket.
            tokens >> repeat >> c;
            continue;
        }
        bool black = c != '(';
        // For a black run, c is already the number's first digit and must go back, or 12 would be
        // read as 2.
        if (black) tokens.putback(c);
        int n;
        tokens >> n;
        if (!black) tokens >> c;
        // A run may cross row ends. With width 4 and x = 2, a run of 6 takes 2 and ends the row,
        // then takes 4 and ends the next.
        while (n > 0) {
            int take = std::min(n, p.width - x);
            if (black)
                for (int i = x; i < x + take; ++i) row[static_cast<size_t>(i / 8)] |= static_cast<char>(0x80 >> (i % 8));
            x += take;
            n -= take;
            if (x == p.width) finish_row();
        }
    }
    std::string out;
    for (const std::string& r : rows) out += r;
    return out;
}

class TeXPKPeer : public Streams {};

TEST_F(TeXPKPeer, EveryGlyphOfCmr10MatchesPktype) {
    auto found = pellix::platform::run_command({"kpsewhich", "cmr10.600pk"});
    std::string pk = found.output.substr(0, found.output.find('\n'));
    if (found.exit_code != 0 || pk.empty()) GTEST_SKIP() << "cmr10.600pk not installed";
    auto typed = pellix::platform::run_command({"pktype", pk});
    ASSERT_EQ(typed.exit_code, 0) << typed.output;
    std::vector<Packet> packets = pktype_packets(typed.output);
    // Without a minimum count, a change in pktype's output format could leave the list empty and
    // the loop would pass having compared nothing.
    ASSERT_GT(packets.size(), 100u);
    for (const Packet& p : packets) {
        int file;
        ASSERT_EQ(PS_file(pk.c_str(), "rb", &file), 0);
        ASSERT_EQ(PS_setfileposition(PS_fileptr(file), static_cast<int32_t>(p.offset)), 1);
        int glyph;
        ASSERT_EQ(TeXPKDecode(PS_fileptr(file), &glyph), 0);
        std::string expected = raster_of(p);
        // Runs that don't fill the last row give a short raster, so a mistake in reading pktype's
        // text stops here and isn't blamed on the filter.
        ASSERT_EQ(expected.size(), static_cast<size_t>(p.height * ((p.width + 7) / 8))) << p.code;
        EXPECT_TRUE(ReadAll(PS_fileptr(glyph)) == expected) << "character " << p.code;
        PS_closefile(glyph);
        PS_closefile(file);
    }
}

}  // namespace
