// The CFF writer: its Top DICT and Private DICT entries, the offsets that
// tie the tables together, and the INDEX offset sizes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "fontconv/type1/cff_writer.h"
#include "fontconv/type1/charstring_writer.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "ps/composite.h"
#include "ps/vm.h"

using namespace type1_tests;

namespace {

using Bytes = std::vector<uint8_t>;

// A reader of what the writer wrote, independent of it.
struct CFFFile {
    // Reads are bounds-checked through at(), so an offset beyond the data throws and fails the
    // test.
    Bytes data;
    uint32_t Card(size_t at, int size) const {
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) v = v << 8 | data.at(at + i);
        return v;
    }
    // The items of the INDEX at *at, which moves past it.
    std::vector<Bytes> Index(size_t* at, int* offset_size = nullptr) const {
        std::vector<Bytes> items;
        uint32_t count = Card(*at, 2);
        *at += 2;
        // An empty INDEX consists of its two count bytes alone, with no offset size after them;
        // *at is already past it.
        if (count == 0) return items;
        int size = data.at(*at);
        if (offset_size) *offset_size = size;
        size_t offsets = *at + 1;
        // Offsets count from 1, so the base is the byte before the first item. With the size byte
        // at 10, three items and one-byte offsets, the offsets fill 11 to 14 and base is 14;
        // offset 1 then gives byte 15.
        size_t base = offsets + (count + 1) * size - 1;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t from = Card(offsets + i * size, size), to = Card(offsets + (i + 1) * size, size);
            items.emplace_back(data.begin() + base + from, data.begin() + base + to);
        }
        *at = base + Card(offsets + count * size, size);
        return items;
    }
};

// A DICT as operator -> operands (integers exact, reals through their text).
std::map<int, std::vector<double>> ParseDict(const Bytes& d) {
    // Operands gather until an operator byte takes them all. Two-byte operators, those after byte
    // 12, are filed under 1200 plus their second byte, so 12 7 becomes 1207 and cannot collide
    // with a one-byte operator.
    std::map<int, std::vector<double>> out;
    std::vector<double> operands;
    for (size_t i = 0; i < d.size();) {
        int b = d[i];
        // The first byte tells the form and length of a number. In the short forms 139 stands for
        // 0, and the pair 247 142 for 0 * 256 + 142 + 108 = 250.
        if (b == 28) { operands.push_back(static_cast<int16_t>(d[i + 1] << 8 | d[i + 2])); i += 3; }
        else if (b == 29) { operands.push_back(static_cast<int32_t>(d[i + 1] << 24 | d[i + 2] << 16 | d[i + 3] << 8 | d[i + 4])); i += 5; }
        else if (b == 30) {
            // A real is packed as two nibbles to a byte: the bytes 0x0a 0x5f after the 30 spell 0,
            // point, 5 and the end mark, giving "0.5".
            std::string text;
            for (++i;; ++i) {
                int hi = d[i] >> 4, lo = d[i] & 15;
                bool end = false;
                for (int n : {hi, lo}) {
                    if (n == 15) { end = true; break; }
                    text += n <= 9 ? std::string(1, char('0' + n)) : n == 10 ? "." : n == 11 ? "E" : n == 12 ? "E-" : "-";
                }
                // The end mark may be in either nibble; the whole byte is consumed in both cases.
                if (end) { ++i; break; }
            }
            operands.push_back(std::stod(text));
        } else if (b >= 32 && b <= 246) { operands.push_back(b - 139); ++i; }
        else if (b >= 247 && b <= 250) { operands.push_back((b - 247) * 256 + d[i + 1] + 108); i += 2; }
        else if (b >= 251 && b <= 254) { operands.push_back(-(b - 251) * 256 - d[i + 1] - 108); i += 2; }
        else if (b == 12) { out[1200 + d[i + 1]] = operands; operands.clear(); i += 2; }
        else { out[b] = operands; operands.clear(); ++i; }
    }
    return out;
}

// Write marks and converts the glyphs before writing; WriteConverted does only the writing, for a
// test that fills NewCharStrings by hand. Both work on the fixture's subset_, so the subset must
// be reset and filled before WriteConverted is called directly.
class CFFWriter : public Type1Test {
protected:
    // Converts the font's glyphs of the used codes and writes the CFF.
    CFFFile Write(PSDict* font, std::initializer_list<int> codes, const CFFOpenType* opentype = nullptr) {
        FontSubset_Reset(&subset_, opentype ? FONT_SUBSET_OPENTYPE_BUFFER : FONT_SUBSET_PDF_BUFFER);
        FontSubset_Fill(&subset_, font);
        uint8_t used[256] = {};
        for (int c : codes) used[c] = 1;
        UsedCodes table{used, nullptr};
        // The final false keeps .notdef in the subset, so it is converted as well as the glyphs of
        // the codes.
        FontSubset_MarkUsed(&subset_, &table, 1, SUBSET_TYPE2, false);
        return WriteConverted(font, opentype);
    }
    CFFFile WriteConverted(PSDict* font, const CFFOpenType* opentype = nullptr) {
        std::string path = ScratchPath("font.cff");
        int index = -1;
        EXPECT_EQ(PS_file(path.c_str(), "wb", &index), 0);
        EXPECT_EQ(CFF_Write(&subset_, font, PS_fileptr(index), opentype, &order_), 1);
        // The file is closed before it is read back, so that buffered output has reached the disk.
        PS_closefile(index);
        std::ifstream in(path, std::ios::binary);
        return CFFFile{Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
    }
    // The glyph names in the order CFF_Write wrote them, .notdef first.
    std::vector<int32_t> order_;
};

// The tables of one written file, taken apart by Parse. The DICT maps use the operator numbers of
// ParseDict as keys.
struct Parsed {
    std::string name;
    std::map<int, std::vector<double>> top;
    std::vector<std::string> strings;
    std::vector<Bytes> charstrings;
    int charstrings_offset_size = 0;
    std::map<int, std::vector<double>> priv;
    size_t end = 0;
};

// Follows the file in its own order: header, names, Top DICT, strings, global subroutines. The
// remaining tables are reached through the offsets in the Top DICT, and the places where two
// tables must meet are checked on the way, for every test that parses a file.
Parsed Parse(const CFFFile& f) {
    Parsed p;
    // The third header byte is the header's size, which is where the name INDEX begins.
    size_t at = f.data.at(2);
    auto names = f.Index(&at);
    p.name.assign(names.at(0).begin(), names.at(0).end());
    p.top = ParseDict(f.Index(&at).at(0));
    for (const Bytes& s : f.Index(&at)) p.strings.emplace_back(s.begin(), s.end());
    f.Index(&at);  // global subroutines
    // After the four INDEXes `at` stands where the charset must begin.
    EXPECT_EQ(at, p.top[15].at(0)) << "charset offset";
    size_t cs = static_cast<size_t>(p.top[17].at(0));
    p.charstrings = f.Index(&cs, &p.charstrings_offset_size);
    // Operator 18 carries two operands, the size of the Private DICT and then its offset.
    size_t priv = static_cast<size_t>(p.top[18].at(1));
    EXPECT_EQ(cs, priv) << "the Private DICT follows the CharStrings";
    p.priv = ParseDict(Bytes(f.data.begin() + priv, f.data.begin() + priv + static_cast<size_t>(p.top[18].at(0))));
    p.end = priv + static_cast<size_t>(p.top[18].at(0));
    return p;
}

// "A" is one of the standard CFF strings and needs no entry in the string INDEX, while "Zcustom"
// is not and must be added there.
FontSource CFFFont() {
    FontSource f;
    f.subrs = {"return"};
    f.glyphs[".notdef"] = "0 250 hsbw endchar";
    f.glyphs["A"] = "20 600 hsbw 10 20 rmoveto 100 0 rlineto closepath endchar";
    f.glyphs["germandbls"] = "20 600 hsbw 10 20 rmoveto 0 100 rlineto closepath endchar";
    f.glyphs["Zcustom"] = "20 600 hsbw 10 20 rmoveto 50 50 rlineto closepath endchar";
    f.encoding = {{65, "A"}, {66, "germandbls"}, {67, "Zcustom"}};
    return f;
}

TEST_F(CFFWriter, TablesAreTiedByTheirOffsets) {
    PSDict* font = MakeFont(CFFFont());
    // The order 67, 65 does not matter: the codes become flags that are scanned upwards, so "A"
    // (65) comes before "Zcustom" (67) in order_.
    CFFFile f = Write(font, {67, 65});
    Parsed p = Parse(f);
    EXPECT_EQ(p.name, "TestFont");
    // Version 1.0, a header of 4 bytes and an offset size of 3.
    EXPECT_EQ(Bytes(f.data.begin(), f.data.begin() + 4), (Bytes{1, 0, 4, 3}));
    EXPECT_EQ(std::string(f.data.end() - 3, f.data.end()), "END");
    // Nothing but the three bytes of "END" follows the Private DICT.
    EXPECT_EQ(p.end + 3, f.data.size());
    EXPECT_EQ(p.strings, (std::vector<std::string>{"Zcustom"}));
    ASSERT_EQ(p.charstrings.size(), 3u);
    EXPECT_EQ(p.charstrings[0], (Bytes{247, 142, 14})) << ".notdef first: 250 endchar";
    EXPECT_EQ(order_, (std::vector<int32_t>{NameId(".notdef"), NameId("A"), NameId("Zcustom")}));
    EXPECT_EQ(p.top.count(1207), 0u) << "the standard FontMatrix is not written";
    EXPECT_EQ(p.top[5], (std::vector<double>{-50, -250, 1000, 900}));
    // Added up, the differences give back -15, 0, 700 and 715.
    EXPECT_EQ(p.priv[6], (std::vector<double>{-15, 15, 700, 15})) << "BlueValues as differences";
}

// The second case is off by about 5e-10 and still counts as the standard matrix, so the comparison
// must have a tolerance. The third changes only the skew, which shows that elements other than the
// scale are compared.
TEST_F(CFFWriter, FontMatrixOnlyWhenItDiffers) {
    const struct {
        std::vector<float> matrix;
        bool written;
    } cases[] = {
        {{0.001f, 0, 0, 0.001f, 0, 0}, false},
        {{0.0010000005f, 0, 0, 0.001f, 0, 0}, false},
        {{0.001f, 0, 0.0002f, 0.001f, 0, 0}, true},
        {{0.002f, 0, 0, 0.002f, 0, 0}, true},
    };
    for (const auto& c : cases) {
        PSDict* font = MakeFont(CFFFont());
        PSObject m = PS_newarray(6);
        for (int i = 0; i < 6; ++i) m.value.array[i] = PS_make_real(c.matrix[i]);
        PS_def(font, NameId("FontMatrix"), m);
        Parsed p = Parse(Write(font, {65}));
        ASSERT_EQ(p.top.count(1207), c.written ? 1u : 0u) << c.matrix[2];
        if (c.written) {
            EXPECT_NEAR(p.top[1207][2], c.matrix[2], 1e-9);
        }
    }
}

// One font carries several kinds of value at once: a one-element array for a single number, a
// real, a boolean, a list, and a name where a number is needed.
TEST_F(CFFWriter, PrivateValuesTakeTheFirstElementOfArraysAndBooleansAsIntegers) {
    PSDict* font = MakeFont(CFFFont());
    PSDict* priv = FontSubset_Lookup(font, "Private")->value.dict;
    PSObject stdvw = PS_newarray(1);
    stdvw.value.array[0] = PS_make_int(85);
    PS_def(priv, NameId("StdVW"), stdvw);
    PS_def(priv, NameId("BlueScale"), PS_make_real(0.04379f));
    PS_def(priv, NameId("ForceBold"), PS_make_bool(true));
    // A name cannot be written as a number: the entry is reported and left out, while the rest of
    // the dictionary is still written.
    PS_def(priv, NameId("BlueFuzz"), PS_make_name(NameId("odd"), false));
    PSObject snaps = PS_newarray(3);
    snaps.value.array[0] = PS_make_int(30);
    snaps.value.array[1] = PS_make_real(40.5f);
    snaps.value.array[2] = PS_make_int(50);
    PS_def(priv, NameId("StemSnapH"), snaps);
    Parsed p = Parse(Write(font, {65}));
    EXPECT_EQ(p.priv[11], (std::vector<double>{85}));
    ASSERT_EQ(p.priv[1209].size(), 1u);
    EXPECT_NEAR(p.priv[1209][0], 0.04379, 1e-6);
    EXPECT_EQ(p.priv[1214], (std::vector<double>{1}));
    EXPECT_EQ(p.priv.count(1211), 0u);
    EXPECT_TRUE(gtest_graphics::MessagesContain("CFF_Private ERROR: Bad component type of: BlueFuzz"));
    // StemSnapH is stored as differences too: 30, then 40.5 - 30 = 10.5 and 50 - 40.5 = 9.5.
    EXPECT_EQ(p.priv[1212], (std::vector<double>{30, 10.5, 9.5}));
}

TEST_F(CFFWriter, OpenTypeVariantNamesTheFontAndLeavesForceBoldOutOnRequest) {
    PSDict* font = MakeFont(CFFFont());
    // ForceBold is set in the font, so its absence from the result can only come from the last
    // field of CFFOpenType.
    PS_def(FontSubset_Lookup(font, "Private")->value.dict, NameId("ForceBold"), PS_make_bool(true));
    for (const auto& [weight, name] : {std::pair{400, "Regular"}, std::pair{600, "Semibold"}, std::pair{900, "Black"}}) {
        CFFOpenType ot{"001.002", "Test Font", "Test", weight, {-10, -20, 900, 800}, true};
        CFFFile f = Write(font, {65}, &ot);
        Parsed p = Parse(f);
        // The header's offset size is 2 here, against 3 in the plain variant, and no "END" closes
        // the file.
        EXPECT_EQ(f.data[3], 2);
        EXPECT_NE(std::string(f.data.end() - 3, f.data.end()), "END");
        EXPECT_EQ(p.strings, (std::vector<std::string>{"Removed", "Test Font", "Test"}));
        // An empty string table is enough to look up the expected numbers, since the version and
        // the weight names are standard strings. That is also why neither appears among the added
        // strings.
        CFFStrings none;
        EXPECT_EQ(p.top[4], (std::vector<double>{double(CFF_SID(&none, name))})) << weight;
        EXPECT_EQ(p.top[0], (std::vector<double>{double(CFF_SID(&none, "001.002"))}));
        // The box comes from the CFFOpenType argument and not from the font, whose own begins -50,
        // -250.
        EXPECT_EQ(p.top[5], (std::vector<double>{-10, -20, 900, 800}));
        EXPECT_EQ(p.priv.count(1214), 0u);
    }
}

// The cases hold 200, 60000 and 64000 bytes of charstrings. The last two enclose the step from
// two-byte to three-byte offsets, which is expected before the total reaches 65535.
TEST_F(CFFWriter, CharStringsOffsetSizeFollowsTheirTotalLength) {
    const struct {
        int glyphs;
        int bytes_each;
        int offset_size;
    } cases[] = {{2, 100, 1}, {300, 200, 2}, {320, 200, 3}};
    for (const auto& c : cases) {
        PSDict* font = MakeFont(CFFFont());
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        FontSubset_Fill(&subset_, font);
        // The dictionary is filled directly, without marking or converting, so that the length of
        // each charstring is exact.
        subset_.NewCharStrings = PS_newdict(c.glyphs);
        for (int g = 0; g < c.glyphs; ++g) {
            // Four lead bytes come first and are not part of the written charstring. For 100 bytes
            // each, 99 zeros (byte 139) and an endchar (14) follow.
            Bytes plain(4, 'x');
            plain.insert(plain.end(), static_cast<size_t>(c.bytes_each - 1), 139);
            plain.push_back(14);
            // Glyph 0 is named .notdef so that the writer adds none of its own and the glyph count
            // stays as given.
            PS_def(subset_.NewCharStrings, NameId(g == 0 ? ".notdef" : "g" + std::to_string(g)),
                   CS_SealedString(&subset_, plain.data(), static_cast<int32_t>(plain.size())));
        }
        Parsed p = Parse(WriteConverted(font));
        EXPECT_EQ(p.charstrings_offset_size, c.offset_size) << c.glyphs;
        ASSERT_EQ(p.charstrings.size(), static_cast<size_t>(c.glyphs));
        EXPECT_EQ(p.charstrings[1].size(), static_cast<size_t>(c.bytes_each));
    }
}

TEST_F(CFFWriter, FontWithoutNotdefGetsAnEmptyOneFirst) {
    FontSource f = CFFFont();
    f.glyphs.erase(".notdef");
    Parsed p = Parse(Write(MakeFont(f), {65}));
    ASSERT_EQ(p.charstrings.size(), 2u);
    EXPECT_EQ(p.charstrings[0], Bytes{14});
    EXPECT_EQ(order_, (std::vector<int32_t>{NameId(".notdef"), NameId("A")}));
}

TEST_F(CFFWriter, FontWithoutFontNameIsNotWritten) {
    PSDict* font = MakeFont(CFFFont());
    PS_undef(font, NameId("FontName"));
    FontSubset_Fill(&subset_, font);
    std::string path = ScratchPath("none.cff");
    int index = -1;
    ASSERT_EQ(PS_file(path.c_str(), "wb", &index), 0);
    EXPECT_EQ(CFF_Write(&subset_, font, PS_fileptr(index), nullptr, nullptr), 0);
    // The font is refused before the first byte is written, so the position is still 0.
    EXPECT_EQ(PS_fileposition(PS_fileptr(index)), 0);
    PS_closefile(index);
    EXPECT_TRUE(gtest_graphics::MessagesContain("WARNING: Inconsistent font: No FontName"));
}

}  // namespace
