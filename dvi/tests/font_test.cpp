// The TeX font pool, the TFM and VF loaders on made-up font files.
#include <gtest/gtest.h>

#include "dvi/tex_font.h"
#include "font_files.h"
#include "message_capture.h"

namespace {

// Writes small TFM, VF and OVF files into a temporary folder, loads them by name through the pool
// and checks the resulting widths, packets, local fonts and messages. The locator receives a
// pointer to the fixture's own FontFolder, so files have to be added before the lookup that needs
// them. TearDown drops that pointer before the folder is destroyed and clears the pool, which lets
// several tests use a name such as "bad" for different files. The damage suites share the fixture
// and vary only the bytes and the expected message.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override { DVI_Set_Font_Locator(FontFolder::locate, &fonts); }
    void TearDown() override
    {
        DVI_Set_Font_Locator(nullptr, nullptr);
        DVI_Font_Pool_Clear();
    }
    FontFolder fonts;
    MessageCapture capture;
};

TEST_F(FontTest, TFMWidthsAreFixWordsOverSixteenAndZeroBecomesOne)
{
    // The widths belong to codes 65, 66 and 67. 524288 / 16 is 32768 and 786432 / 16 is 49152,
    // while the middle 0 must be reported as 1.
    fonts.add("plain.tfm", Make_TFM(65, {1 << 19, 0, 3 << 18}, 0xFEEDBEEF));
    TeXFont* font = Find_DVI_Font("plain");
    EXPECT_FALSE(font->is_virtual);
    EXPECT_EQ(font->checksum, 0xFEEDBEEFu);
    EXPECT_EQ(font->design_size, TEN_POINTS_FIX / 16);
    EXPECT_EQ(TeX_Font_Width(font, 64), 0);           // outside bc..ec
    EXPECT_EQ(TeX_Font_Width(font, 65), (1 << 19) / 16);
    EXPECT_EQ(TeX_Font_Width(font, 66), 1);           // width 0 is kept apart from missing
    EXPECT_EQ(TeX_Font_Width(font, 67), (3 << 18) / 16);
    EXPECT_EQ(TeX_Font_Width(font, 1000), 0);
    EXPECT_TRUE(capture.contains("Loading TFM file: "));
}

struct BadTFMCase {
    const char* label;
    size_t byte;            // byte to change
    unsigned char value;
    const char* message;
};

class BadTFMTest : public FontTest, public ::testing::WithParamInterface<BadTFMCase> {};

TEST_P(BadTFMTest, IsRefusedAndTheFontGetsMissingMetrics)
{
    auto tfm = Make_TFM(0, {1 << 20, 1 << 19});
    // An index past the end selects the other kind of damage. The file made here is 16 words or 64
    // bytes long, so 100000 cuts it to 56 bytes instead of changing one.
    if (GetParam().byte < tfm.size())
        tfm[GetParam().byte] = GetParam().value;
    else
        tfm.resize(tfm.size() - 8);
    fonts.add("bad.tfm", tfm);
    TeXFont* font = Find_DVI_Font("bad");
    EXPECT_TRUE(capture.contains(GetParam().message)) << GetParam().label;
    EXPECT_TRUE(capture.contains("ERROR: I can't find metric information (TFM,VF) for font: bad"));
    EXPECT_TRUE(font->missing_metrics);
    EXPECT_EQ(TeX_Font_Width(font, 0), MISSING_METRICS_WIDTH);
    EXPECT_EQ(TeX_Font_Width(font, 255), MISSING_METRICS_WIDTH);
}

// The offsets follow the layout of Make_TFM. Byte 1 is the low half of lf, so 16 becomes 99; byte
// 6 is the high half of ec, so 1 becomes 257. The third case passes 24 bytes of lengths, 8 of
// header and 8 of character entries to reach byte 43, the last of width entry 0.
INSTANTIATE_TEST_SUITE_P(
    Damage, BadTFMTest,
    ::testing::Values(BadTFMCase{"lf", 1, 99, "Mismatch sum of lengths"},
                      BadTFMCase{"ec beyond 255", 6, 1, "Bad character range"},
                      BadTFMCase{"first width", 6 * 4 + 8 + 8 + 3, 1, "not null length in first width entry"},
                      BadTFMCase{"truncated", 100000, 0, "TFM file is truncated"}),
    [](const auto& info) {
        std::string name = info.param.label;
        // Googletest allows only letters, digits and underscores in the name of a parameterized
        // case, so the spaces in the labels have to go.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(FontTest, VirtualFontWinsOverTFMAndOVFOverVF)
{
    fonts.add("base.tfm", Make_TFM(0, {1 << 20}));
    // The TFM and the VF give different widths, 1 << 18 and 1 << 19, so the result shows which of
    // them was used.
    fonts.add("virt.tfm", Make_TFM(0, {1 << 18}));
    fonts.add("virt.vf", Make_VF({{0, "base"}}, {{'A', 1 << 19, {0}}}));
    TeXFont* virt = Find_DVI_Font("virt");
    EXPECT_TRUE(virt->is_virtual);
    EXPECT_EQ(TeX_Font_Width(virt, 'A'), (1 << 19) / 16);
    ASSERT_NE(virt->local_fonts[0].font, nullptr);
    EXPECT_EQ(virt->local_fonts[0].font->name, "base");
    EXPECT_EQ(virt->local_fonts[0].scale, (1 << 20) / 16);
    ASSERT_NE(TeX_Font_Packet(virt, 'A'), nullptr);
    EXPECT_EQ(*TeX_Font_Packet(virt, 'A'), std::vector<uint8_t>{0});
    EXPECT_EQ(TeX_Font_Packet(virt, 'B'), nullptr);

    // Each file holds a character the other lacks: finding B and not A proves that the OVF was
    // read and that the two were not merged.
    fonts.add("omega.vf", Make_VF({{0, "base"}}, {{'A', 1 << 19, {0}}}));
    fonts.add("omega.ovf", Make_VF({{0, "base"}}, {{'B', 1 << 17, {1}}}));
    TeXFont* omega = Find_DVI_Font("omega");
    EXPECT_EQ(TeX_Font_Packet(omega, 'A'), nullptr);
    EXPECT_NE(TeX_Font_Packet(omega, 'B'), nullptr);
}

TEST_F(FontTest, FailingOVFDoesNotFallBackToVFOrTFM)
{
    fonts.add("base.tfm", Make_TFM(0, {1 << 20}));
    // A right first byte followed by a wrong id byte. The VF and TFM added next are well formed,
    // so missing metrics can only mean that neither was tried.
    fonts.add("broken.ovf", {247, 99});
    fonts.add("broken.vf", Make_VF({{0, "base"}}, {{'A', 1 << 19, {0}}}));
    fonts.add("broken.tfm", Make_TFM(0, {1 << 20}));
    TeXFont* font = Find_DVI_Font("broken");
    EXPECT_TRUE(capture.contains("ERROR in VF file: wrong id byte"));
    EXPECT_TRUE(font->missing_metrics);
    EXPECT_FALSE(font->is_virtual);
}

TEST_F(FontTest, SelfMappingVirtualFontTakesItsOwnTFMWithoutRecursion)
{
    fonts.add("self.tfm", Make_TFM('A', {1 << 20}));
    // The local font has the name of the font being loaded. Opening the VF again would never end,
    // so the local font must be a second TeXFont of the same name, filled from the TFM.
    fonts.add("self.vf", Make_VF({{0, "self"}}, {{'A', 1 << 20, {'A'}}}));
    TeXFont* font = Find_DVI_Font("self");
    ASSERT_TRUE(font->is_virtual);
    TeXFont* local = font->local_fonts[0].font;
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local, font);
    EXPECT_FALSE(local->is_virtual);
    EXPECT_EQ(local->name, "self");
    EXPECT_EQ(TeX_Font_Width(local, 'A'), (1 << 20) / 16);
}

TEST_F(FontTest, CycleOfVirtualFontsEndsAtATFMFace)
{
    fonts.add("one.tfm", Make_TFM(0, {1 << 20}));
    fonts.add("two.tfm", Make_TFM(0, {1 << 20}));
    fonts.add("one.vf", Make_VF({{0, "two"}}, {{0, 1 << 20, {0}}}));
    fonts.add("two.vf", Make_VF({{0, "one"}}, {{0, 1 << 20, {0}}}));
    TeXFont* one = Find_DVI_Font("one");
    TeXFont* two = one->local_fonts[0].font;
    ASSERT_TRUE(two->is_virtual);
    // The way back to "one" is the point where the cycle is cut: it yields a separate font with
    // TFM widths, not the virtual font that is still being loaded.
    TeXFont* back = two->local_fonts[0].font;
    EXPECT_NE(back, one);
    EXPECT_FALSE(back->is_virtual);
}

TEST_F(FontTest, LongChainOfVirtualFontsIsCutAtTheNestingLimit)
{
    // Four more virtual fonts than the limit allows, so the walk below cannot stop merely because
    // the chain has run out. Every link also has a TFM, which gives the font at the cut something
    // to load.
    const int chain = VF_NESTING_LIMIT + 4;
    for (int i = 0; i < chain; ++i) {
        std::string name = "chain" + std::to_string(i);
        fonts.add(name + ".tfm", Make_TFM(0, {1 << 20}));
        fonts.add(name + ".vf", Make_VF({{0, "chain" + std::to_string(i + 1)}}, {{0, 1 << 20, {0}}}));
    }
    fonts.add("chain" + std::to_string(chain) + ".tfm", Make_TFM(0, {1 << 20}));
    TeXFont* font = Find_DVI_Font("chain0");
    int virtual_depth = 0;
    while (font && font->is_virtual) {
        ++virtual_depth;
        font = font->local_fonts[0].font;
    }
    EXPECT_EQ(virtual_depth, VF_NESTING_LIMIT);
}

TEST_F(FontTest, CodesAbove255UseRowTables)
{
    fonts.add("base.tfm", Make_TFM(0, {1 << 20}));
    std::vector<unsigned char> big(70000, 138);  // nops: longer than two bytes can count
    fonts.add("wide.ovf", Make_VF({{0, "base"}}, {{65, 1 << 18, {0}},
                                                 {300, 1 << 19, big},
                                                 {65535, 1 << 17, {1}},
                                                 {70000, 1 << 17, {2}}}));
    TeXFont* font = Find_DVI_Font("wide");
    ASSERT_TRUE(font->is_virtual);
    EXPECT_TRUE(capture.contains("Unicode font "));
    ASSERT_NE(font->rows[1], nullptr);
    // Code 300 is 1 * 256 + 44, hence row 1 and entry 44.
    EXPECT_EQ(font->rows[1]->widths[44], (1 << 19) / 16);
    ASSERT_NE(TeX_Font_Packet(font, 300), nullptr);
    EXPECT_EQ(TeX_Font_Packet(font, 300)->size(), 70000u);
    EXPECT_EQ(TeX_Font_Width(font, 65535), (1 << 17) / 16);
    // A code above 65535 costs only that character; the font stays virtual and its other packets
    // can still be used.
    EXPECT_TRUE(capture.contains("VF character code 70000 out of range"));
    EXPECT_EQ(TeX_Font_Width(font, 65), (1 << 18) / 16);
}

struct BadVFCase {
    const char* label;
    std::vector<unsigned char> bytes;
    const char* reason;
};

class BadVFTest : public FontTest, public ::testing::WithParamInterface<BadVFCase> {};

TEST_P(BadVFTest, IsRefusedWithItsReason)
{
    // The local font can be found, so a failure has to come from the bytes of the VF itself.
    fonts.add("base.tfm", Make_TFM(0, {1 << 20}));
    fonts.add("bad.vf", GetParam().bytes);
    TeXFont* font = Find_DVI_Font("bad");
    EXPECT_TRUE(capture.contains(std::string("ERROR in VF file: ") + GetParam().reason));
    EXPECT_FALSE(font->is_virtual);
    EXPECT_TRUE(font->missing_metrics);
}

std::vector<unsigned char> truncated_vf()
{
    auto bytes = Make_VF({{0, "base"}}, {{'A', 1 << 19, {0, 0, 0, 0}}});
    // The whole file is 44 bytes. Cutting it to 36 ends it just behind the packet's five header
    // bytes, with its four commands and the postamble gone.
    bytes.resize(bytes.size() - 8);
    return bytes;
}

std::vector<unsigned char> vf_with_font_number(int number)
{
    return Make_VF({{number, "base"}}, {{'A', 1 << 19, {0}}});
}

std::vector<unsigned char> vf_with_negative_long_packet()
{
    // The long form is forced because its length has four bytes and can be negative, unlike the
    // single length byte of the short form. Without fonts the packet starts at byte 11, so byte 12
    // is the top of the length and 1 becomes 0xFF000001.
    auto bytes = Make_VF({}, {{'A', 1 << 19, {0}, true}});
    bytes[11 + 1] = 0xFF;  // after pre, id, comment length, checksum, design size: long_char, length
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BadVFTest,
    ::testing::Values(BadVFCase{"pre", {1, 202}, "expected pre"},
                      BadVFCase{"truncated", truncated_vf(), "missing postamble"},
                      BadVFCase{"font_number", vf_with_font_number(128), "Font number out of range"},
                      BadVFCase{"negative_length", vf_with_negative_long_packet(), "negative length packet"},
                      BadVFCase{"no_packets", Make_VF({{0, "base"}}, {}), "unexpected command in preamble"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FontTest, PoolKeepsNamesSortedAndMapsThe513thNameToTheFirst)
{
    // Without a locator the names need no files, so this exercises the pool alone.
    DVI_Set_Font_Locator(nullptr, nullptr);
    // Names go in from last to first, so each new one belongs in front of those already there.
    // Three digits keep text order equal to number order, and f000, added last, must end up as the
    // first entry, the one an overflowing name is given.
    for (int i = DVI_FONT_POOL_SIZE - 1; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        DVI_Font_Pool_Find(name);
    }
    EXPECT_EQ(DVI_Font_Pool_Count(), DVI_FONT_POOL_SIZE);
    EXPECT_EQ(DVI_Font_Pool_Find("f000"), DVI_Font_Pool_Find("f000"));
    TeXFont* first = DVI_Font_Pool_Find("f000");
    EXPECT_EQ(DVI_Font_Pool_Find("zzz"), first);
    EXPECT_TRUE(capture.contains("VEV ERROR: Application Font mapping Pool overfull on: zzz"));
    EXPECT_EQ(DVI_Font_Pool_Count(), DVI_FONT_POOL_SIZE);
}

TEST_F(FontTest, FontWithoutAnyFileGetsHalfEmWidths)
{
    TeXFont* font = Find_DVI_Font("nowhere");
    EXPECT_TRUE(font->missing_metrics);
    EXPECT_EQ(TeX_Font_Width(font, 'x'), MISSING_METRICS_WIDTH);
    EXPECT_TRUE(capture.contains("ERROR: I can't find metric information (TFM,VF) for font: nowhere"));
}

}  // namespace
