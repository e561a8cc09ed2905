// TeX Live's fonts loaded through the pool and compared with tftopl's and
// vftovp's listings of the same files.
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <regex>

#include "dvi/dvi_opcodes.h"
#include "dvi/file_bytes.h"
#include "dvi/tex_font.h"
#include "message_capture.h"
#include "peer_support.h"

namespace {

// Reads the same TeX Live font twice, once as text from tftopl or vftovp and once through the font
// pool, and requires the two to agree. parse_property_list turns the program's listing into a
// PropertyList, while list_packet decodes the loader's packet bytes into the same MapCommand form,
// so that a whole packet can be compared with ==. Reals from the listing become fix_words again
// before widths and sizes are compared. The fixture sets the kpsewhich locator first, since
// Find_DVI_Font depends on it, and empties the shared pool afterwards.
int32_t fix_word_of(const std::string& real)
{
    // The listing holds a decimal close to n / 2^20, so rounding gets n back where a plain cast
    // could land one below it; 0.5 gives 524288.
    return static_cast<int32_t>(std::llround(std::stod(real) * (1 << 20)));
}

// The loader's widths are fix_words divided by 16, and 0 is kept for a code the font lacks. A
// character that exists but comes out as 0 must therefore read as 1: 524288 gives 32768, while 0
// and 15 both give 1.
int32_t expected_width(int32_t fix)
{
    int32_t w = fix / 16;
    return w == 0 ? 1 : w;
}

// One command of a character's MAP, as vftovp writes it.
struct MapCommand {
    std::string name;
    std::vector<double> values;
    std::string text;
    // Values match within 2e-6 because the listing's decimals are rounded. One fix_word unit is
    // about 0.95e-6, so a difference of two units still passes; character codes and font numbers
    // are whole, so for them this is an exact match.
    bool operator==(const MapCommand& other) const
    {
        if (name != other.name || text != other.text || values.size() != other.values.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (std::fabs(values[i] - other.values[i]) > 2e-6)
                return false;
        return true;
    }
};

// Googletest uses this to print the commands when a comparison fails, for instance (MOVERIGHT
// 0.5).
std::ostream& operator<<(std::ostream& out, const MapCommand& c)
{
    out << "(" << c.name;
    for (double v : c.values)
        out << " " << v;
    return out << (c.text.empty() ? "" : " " + c.text) << ")";
}

struct PropertyList {
    uint32_t checksum = 0;
    int32_t design_fix = 0;
    std::map<int, int32_t> widths;                   // code -> fix_word (0 when absent)
    std::map<int, std::vector<MapCommand>> maps;
    std::map<int, std::pair<std::string, int32_t>> map_fonts;  // number -> name, at (fix)
};

// Takes the name after the opening parenthesis, then reads pairs of a kind letter and a value: O
// is octal, D decimal and the rest real. "(SETCHAR O 101)" gives SETCHAR with 65, and a rule gives
// two values. A line that does not fit the pattern returns an empty name, which equals nothing
// list_packet produces.
MapCommand parse_map_line(const std::string& line)
{
    static const std::regex command(R"(^\s*\((\w+)\s*(.*)\)\s*$)");
    std::smatch m;
    MapCommand c;
    if (!std::regex_match(line, m, command))
        return c;
    c.name = m[1];
    std::string rest = m[2];
    // The text of a special is free form and may not split into pairs, so it is kept whole and
    // returned before the number loop.
    if (c.name == "SPECIAL") {
        c.text = rest;
        return c;
    }
    std::istringstream in(rest);
    std::string kind, value;
    while (in >> kind >> value) {
        if (kind == "O")
            c.values.push_back(std::stoi(value, nullptr, 8));
        else if (kind == "D")
            c.values.push_back(std::stoi(value));
        else
            c.values.push_back(std::stod(value));
    }
    return c;
}

// Makes one pass over the lines, with code and font remembering the latest CHARACTER and MAPFONT;
// the indented lines that follow are filed under them. Both start at -1, so a width or font name
// that comes before its heading is ignored.
PropertyList parse_property_list(const std::string& listing)
{
    PropertyList pl;
    static const std::regex checksum(R"(^\(CHECKSUM O (\d+)\))");
    static const std::regex design(R"(^\(DESIGNSIZE R ([-\d.]+)\))");
    static const std::regex character(R"(^\(CHARACTER O (\d+))");
    static const std::regex width(R"(^\s+\(CHARWD R ([-\d.]+)\))");
    static const std::regex mapfont(R"(^\(MAPFONT D (\d+))");
    static const std::regex fontname(R"(^\s+\(FONTNAME (\S+)\))");
    static const std::regex fontat(R"(^\s+\(FONTAT R ([-\d.]+)\))");
    int code = -1, font = -1;
    bool in_map = false;
    for (const std::string& line : Split_Lines(listing)) {
        std::smatch m;
        // Inside a MAP this test must come first, so that the lines are taken as commands and not
        // tried against the other patterns. A lone closing parenthesis ends the map. The check for
        // npos comes before substr, which would throw on a blank line.
        if (in_map) {
            if (line.find_first_not_of(' ') != std::string::npos &&
                line.substr(line.find_first_not_of(' ')) == ")")
                in_map = false;
            else
                pl.maps[code].push_back(parse_map_line(line));
        } else if (std::regex_search(line, m, checksum)) {
            pl.checksum = static_cast<uint32_t>(std::stoul(m[1], nullptr, 8));
        } else if (std::regex_search(line, m, design)) {
            pl.design_fix = fix_word_of(m[1]);
        } else if (std::regex_search(line, m, character)) {
            code = std::stoi(m[1], nullptr, 8);
            // The entry is made as soon as the character is seen, so one without a CHARWD line has
            // width 0 and still differs from a code that is not listed.
            pl.widths[code] = 0;
        } else if (code >= 0 && std::regex_search(line, m, width)) {
            pl.widths[code] = fix_word_of(m[1]);
        } else if (code >= 0 && line.find("(MAP") != std::string::npos) {
            in_map = true;
            // Creates the entry even if no command follows, so an empty map still demands a packet
            // from the loader.
            pl.maps[code];
        } else if (std::regex_search(line, m, mapfont)) {
            font = std::stoi(m[1]);
        } else if (font >= 0 && std::regex_search(line, m, fontname)) {
            pl.map_fonts[font].first = m[1];
        } else if (font >= 0 && std::regex_search(line, m, fontat)) {
            pl.map_fonts[font].second = fix_word_of(m[1]);
        }
    }
    return pl;
}

// A packet written out the way vftovp lists it: moves and rules in units
// of the design size, w/x/y/z remembered, put as push-set-pop.
std::vector<MapCommand> list_packet(const std::vector<uint8_t>& packet)
{
    std::vector<MapCommand> out;
    ByteReader in{packet.data(), packet.size()};
    double w = 0, x = 0, y = 0, z = 0;
    std::vector<std::array<double, 4>> stack;
    // Reads n bytes as a signed number and scales it from fix_word to design-size units; the three
    // bytes 08 00 00 are 524288 and give 0.5.
    auto fix = [&](int n) { return in.signed_n(n) / double(1 << 20); };
    while (in.remaining() > 0) {
        int op = static_cast<int>(in.unsigned_n(1));
        if (op < DVI_SET1) {
            out.push_back({"SETCHAR", {double(op)}, ""});
        } else if (op <= DVI_SET1 + 3) {
            out.push_back({"SETCHAR", {double(in.unsigned_n(op - DVI_SET1 + 1))}, ""});
        } else if (op == DVI_SET_RULE || op == DVI_PUT_RULE) {
            // The height comes before the width in the packet, and separate declarators guarantee
            // that the two reads happen in that order.
            double h = fix(4), width = fix(4);
            if (op == DVI_PUT_RULE)
                out.push_back({"PUSH", {}, ""});
            out.push_back({"SETRULE", {h, width}, ""});
            if (op == DVI_PUT_RULE)
                out.push_back({"POP", {}, ""});
        } else if (op >= DVI_PUT1 && op <= DVI_PUT1 + 3) {
            out.push_back({"PUSH", {}, ""});
            out.push_back({"SETCHAR", {double(in.unsigned_n(op - DVI_PUT1 + 1))}, ""});
            out.push_back({"POP", {}, ""});
        } else if (op == DVI_PUSH) {
            // The four registers are saved along with the position, so a w0 after the matching pop
            // repeats the value from before the push.
            stack.push_back({w, x, y, z});
            out.push_back({"PUSH", {}, ""});
        } else if (op == DVI_POP) {
            // A pop without a push leaves the registers alone but is still listed, so it shows up
            // in the comparison.
            if (!stack.empty()) {
                std::tie(w, x, y, z) = std::tuple(stack.back()[0], stack.back()[1], stack.back()[2],
                                                  stack.back()[3]);
                stack.pop_back();
            }
            out.push_back({"POP", {}, ""});
        } else if (op >= DVI_RIGHT1 && op < DVI_W0) {
            out.push_back({"MOVERIGHT", {fix(op - DVI_RIGHT1 + 1)}, ""});
        } else if (op >= DVI_W0 && op < DVI_X0) {
            // The distance from DVI_W0 is the operand's byte count. With 0 nothing is read and the
            // remembered w is used again, otherwise the new value replaces it; x, y and z below
            // work the same way.
            if (op > DVI_W0)
                w = fix(op - DVI_W0);
            out.push_back({"MOVERIGHT", {w}, ""});
        } else if (op >= DVI_X0 && op < DVI_DOWN1) {
            if (op > DVI_X0)
                x = fix(op - DVI_X0);
            out.push_back({"MOVERIGHT", {x}, ""});
        } else if (op >= DVI_DOWN1 && op < DVI_Y0) {
            out.push_back({"MOVEDOWN", {fix(op - DVI_DOWN1 + 1)}, ""});
        } else if (op >= DVI_Y0 && op < DVI_Z0) {
            if (op > DVI_Y0)
                y = fix(op - DVI_Y0);
            out.push_back({"MOVEDOWN", {y}, ""});
        } else if (op >= DVI_Z0 && op < DVI_FNT_NUM_0) {
            if (op > DVI_Z0)
                z = fix(op - DVI_Z0);
            out.push_back({"MOVEDOWN", {z}, ""});
        } else if (op >= DVI_FNT_NUM_0 && op <= DVI_FNT_NUM_63) {
            out.push_back({"SELECTFONT", {double(op - DVI_FNT_NUM_0)}, ""});
        } else if (op >= DVI_FNT1 && op <= DVI_FNT4) {
            out.push_back({"SELECTFONT", {double(in.unsigned_n(op - DVI_FNT1 + 1))}, ""});
        } else if (op >= DVI_XXX1 && op <= DVI_XXX4) {
            uint32_t length = in.unsigned_n(op - DVI_XXX1 + 1);
            // The text is copied before the skip moves in.pos, and its length is cut to what
            // remains so that a count too large cannot read past the packet.
            std::string text(reinterpret_cast<const char*>(packet.data() + in.pos),
                             std::min<size_t>(length, in.remaining()));
            in.skip(length);
            out.push_back({"SPECIAL", {}, text});
        } else {
            out.push_back({"UNKNOWN", {double(op)}, ""});
        }
    }
    return out;
}

// The locator and the pool outlive a single test, so both are reset here; a font left in the pool
// could otherwise be handed to the next test without being loaded again.
class FontPeerTest : public ::testing::Test {
protected:
    void SetUp() override { DVI_Set_Font_Locator(Kpsewhich_Font_Locator, nullptr); }
    void TearDown() override
    {
        DVI_Set_Font_Locator(nullptr, nullptr);
        DVI_Font_Pool_Clear();
    }
    MessageCapture capture;
};

class TFMPeerTest : public FontPeerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TFMPeerTest, WidthsChecksumAndDesignSizeEqualTftopl)
{
    std::string name = GetParam();
    std::string path = Kpsewhich(name + ".tfm");
    ASSERT_FALSE(path.empty()) << name;
    // Octal codes are asked for because the CHARACTER pattern accepts no other form; a letter
    // written as C A would be missed.
    ProgramRun run = Run_Program({"tftopl", "-charcode-format=octal", path});
    ASSERT_EQ(run.exit_code, 0);
    PropertyList pl = parse_property_list(run.output);
    ASSERT_FALSE(pl.widths.empty());
    TeXFont* font = Find_DVI_Font(name);
    ASSERT_FALSE(font->is_virtual);
    ASSERT_FALSE(font->missing_metrics);
    EXPECT_EQ(font->checksum, pl.checksum);
    // Dividing the fix_word by 16 gives scaled points: 10 pt is 10485760 as a fix_word and 655360
    // here.
    EXPECT_EQ(font->design_size, pl.design_fix / 16);
    // All 256 codes are asked, not just the listed ones, so a width the loader makes up for a
    // missing character is caught too.
    for (int code = 0; code < 256; ++code) {
        auto it = pl.widths.find(code);
        int32_t expected = it == pl.widths.end() ? 0 : expected_width(it->second);
        EXPECT_EQ(TeX_Font_Width(font, code), expected) << name << " code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(TeXLive, TFMPeerTest,
                         ::testing::Values("cmr10", "cmex10", "ecrm1000", "ptmr8r"));

class VFPeerTest : public FontPeerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VFPeerTest, PacketsLocalFontsAndWidthsEqualVftovp)
{
    std::string name = GetParam();
    std::string vf = Kpsewhich(name + ".vf"), tfm = Kpsewhich(name + ".tfm");
    ASSERT_FALSE(vf.empty());
    ProgramRun run = Run_Program({"vftovp", "-charcode-format=octal", vf, tfm});
    ASSERT_EQ(run.exit_code, 0);
    PropertyList pl = parse_property_list(run.output);
    ASSERT_FALSE(pl.maps.empty());
    TeXFont* font = Find_DVI_Font(name);
    ASSERT_TRUE(font->is_virtual);
    for (const auto& [number, named] : pl.map_fonts) {
        ASSERT_NE(font->local_fonts[number].font, nullptr);
        EXPECT_EQ(font->local_fonts[number].font->name, named.first);
        // The FONTAT factor is relative to the design size and gets the same division by 16, so a
        // font used at 1.0 has scale 65536.
        EXPECT_EQ(font->local_fonts[number].scale, named.second / 16);
        EXPECT_FALSE(font->local_fonts[number].font->missing_metrics);
    }
    for (int code = 0; code < 256; ++code) {
        const std::vector<uint8_t>* packet = TeX_Font_Packet(font, code);
        auto it = pl.maps.find(code);
        // A code without a MAP in the listing must have no packet at all; an empty packet would
        // not do.
        if (it == pl.maps.end()) {
            EXPECT_EQ(packet, nullptr) << code;
            continue;
        }
        ASSERT_NE(packet, nullptr) << code;
        EXPECT_EQ(list_packet(*packet), it->second) << name << " code " << code;
        EXPECT_EQ(TeX_Font_Width(font, code), expected_width(pl.widths[code])) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(TeXLive, VFPeerTest, ::testing::Values("ptmr7t", "ptmr8t"));

}  // namespace
