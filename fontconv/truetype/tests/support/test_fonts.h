// Small font files made for one behaviour each, built with the table
// builder: five glyphs, a post table of a chosen format, a cmap with a
// chosen subtable, and hmtx with a chosen number of metrics.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ttftest {

struct TestFontSpec {
    uint32_t postFormat = 0x00020000;  // 0: no post table
    uint16_t cmapPlatform = 3, cmapEncoding = 1;
    // code -> glyph of the format 4 subtable
    std::vector<std::pair<uint16_t, uint16_t>> codes = {{0x41, 1}, {0x42, 2}, {0x43, 3}};
    uint16_t numberOfHMetrics = 5;
    bool nameRecordsWindows = true;  // else Macintosh records only
};

constexpr int TEST_FONT_GLYPHS = 5;
// Advances of glyphs 0-4 (past numberOfHMetrics the last one repeats).
extern const uint16_t TestFontAdvances[TEST_FONT_GLYPHS];
// Names of glyphs 0-4 in the format 2.0 post table.
extern const char* const TestFontNames[TEST_FONT_GLYPHS];

// Writes the font and returns its path.
std::string MakeTestFont(const TestFontSpec& spec, const std::string& name);

}  // namespace ttftest
