// The reader of dialog templates on templates laid out by hand, and on
// templates cut short or garbled, which must be refused without a read
// past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/gui/dialog_template.h"

namespace {

// Little-endian bytes of a template, written field by field.
class Bytes {
public:
    Bytes& word(uint32_t v) { return put(v, 2); }
    Bytes& dword(uint32_t v) { return put(v, 4); }
    Bytes& byte(uint8_t v) { return put(v, 1); }
    Bytes& text(const std::u16string& s) {
        for (char16_t c : s) word(c);
        return word(0);
    }
    Bytes& align() {
        while (bytes.size() % 4) bytes.push_back(0);
        return *this;
    }
    std::vector<uint8_t> bytes;

private:
    Bytes& put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
};

using namespace dlg_style;

// A standard template: caption "Find", two items (a push button by atom,
// a script button by class name, its title given as an ordinal).
std::vector<uint8_t> standard_template() {
    Bytes b;
    b.dword(WS_POPUP | WS_CAPTION | DS_SETFONT).dword(0).word(2).word(10).word(20).word(200).word(80);
    b.word(0).word(0).text(u"Find").word(8).text(u"Sans");
    b.align().dword(WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON).dword(0).word(140).word(60).word(50).word(14);
    b.word(1).word(0xFFFF).word(0x80).text(u"OK").word(0);
    b.align().dword(WS_CHILD).dword(0).word(5).word(6).word(20).word(20).word(0xFFFF);
    b.text(u"PLX:Button").word(0xFFFF).word(7).word(3).byte(1).byte(2).byte(3);
    return b.bytes;
}

// An extended template with a font and one static text.
std::vector<uint8_t> extended_template() {
    Bytes b;
    b.word(1).word(0xFFFF).dword(77).dword(0x200).dword(WS_POPUP | DS_SETFONT).word(1);
    b.word(0).word(0).word(100).word(50);
    b.word(0).text(u"MyClass").text(u"Gr\u00fc\u00dfe").word(9).word(700).byte(1).byte(0).text(u"Serif");
    b.align().dword(55).dword(0x4).dword(SS_CENTER).word(1).word(2).word(3).word(4).dword(1005);
    b.word(0xFFFF).word(2).text(u"Tip").word(0);
    return b.bytes;
}

DlgTemplate parse(const std::vector<uint8_t>& bytes) {
    DlgTemplate t;
    std::string error;
    EXPECT_TRUE(DlgTemplate_Parse(bytes.data(), bytes.size(), &t, &error)) << error;
    return t;
}

TEST(DialogTemplate, StandardHeaderAndItems) {
    const DlgTemplate t = parse(standard_template());
    EXPECT_FALSE(t.header.extended);
    EXPECT_EQ(t.header.style, WS_POPUP | WS_CAPTION | DS_SETFONT);
    EXPECT_EQ(t.header.item_count, 2);
    EXPECT_EQ(t.header.x, 10);
    EXPECT_EQ(t.header.cy, 80);
    EXPECT_EQ(t.header.title, u"Find");
    EXPECT_EQ(t.header.point_size, 8);
    EXPECT_EQ(t.header.typeface, u"Sans");
    ASSERT_EQ(t.items.size(), 2u);
    const DlgTemplateItem& ok = t.items[0];
    EXPECT_EQ(ok.class_name, u"Button");
    EXPECT_EQ(ok.title, u"OK");
    EXPECT_EQ(ok.id, 1);
    EXPECT_EQ(ok.style, WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON);
    EXPECT_EQ(ok.x, 140);
    EXPECT_EQ(ok.cy, 14);
    const DlgTemplateItem& button = t.items[1];
    EXPECT_EQ(button.class_name, u"PLX:Button");
    EXPECT_EQ(button.id, -1) << "0xFFFF reads as -1";
    EXPECT_EQ(button.title, u"") << "an ordinal title reads as no text";
}

TEST(DialogTemplate, ExtendedHeaderAndItems) {
    const DlgTemplate t = parse(extended_template());
    EXPECT_TRUE(t.header.extended);
    EXPECT_EQ(t.header.help_id, 77u);
    EXPECT_EQ(t.header.ex_style, 0x200u);
    EXPECT_EQ(t.header.title, u"Gr\u00fc\u00dfe");
    EXPECT_EQ(t.header.typeface, u"Serif");
    ASSERT_EQ(t.items.size(), 1u);
    const DlgTemplateItem& item = t.items[0];
    EXPECT_EQ(item.help_id, 55u);
    EXPECT_EQ(item.ex_style, 0x4u);
    EXPECT_EQ(item.style, SS_CENTER);
    EXPECT_EQ(item.id, 1005);
    EXPECT_EQ(item.class_name, u"Static") << "atom 2 is the short form of 0x82";
    EXPECT_EQ(DlgTemplate_Utf8(t.header.title), "Gr\xc3\xbc\xc3\x9f" "e");
}

struct AtomCase {
    uint16_t atom;
    const char16_t* name;
    bool unknown;
};

class Atoms : public ::testing::TestWithParam<AtomCase> {};

TEST_P(Atoms, NameTheBuiltInClasses) {
    Bytes b;
    b.dword(0).dword(0).word(1).word(0).word(0).word(10).word(10).word(0).word(0).word(0);
    b.align().dword(0).dword(0).word(0).word(0).word(1).word(1).word(3).word(0xFFFF).word(GetParam().atom).word(0).word(0);
    const DlgTemplate t = parse(b.bytes);
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].class_name, GetParam().name);
    EXPECT_EQ(t.items[0].unknown_atom, GetParam().unknown);
}

INSTANTIATE_TEST_SUITE_P(Classes, Atoms,
                         ::testing::Values(AtomCase{0x80, u"Button", false}, AtomCase{0x82, u"Static", false},
                                           AtomCase{0x85, u"ComboBox", false}, AtomCase{5, u"ComboBox", false},
                                           AtomCase{0x86, u"", true}, AtomCase{0x7F, u"", true}));

// Every template cut before its last byte is refused: the reader never
// reads a field it has not checked against the length (the sanitizer
// build catches a read past the copy's end).
TEST(DialogTemplate, EveryTruncationIsRefused) {
    for (const std::vector<uint8_t>& whole : {standard_template(), extended_template()}) {
        for (size_t n = 0; n < whole.size(); ++n) {
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
            DlgTemplate t;
            std::string error;
            EXPECT_FALSE(DlgTemplate_Parse(cut.data(), cut.size(), &t, &error)) << "length " << n;
            EXPECT_NE(error.find("template ends inside"), std::string::npos) << error;
        }
    }
}

TEST(DialogTemplate, AStringWithoutItsEndIsRefused) {
    Bytes b;
    b.dword(0).dword(0).word(0).word(0).word(0).word(1).word(1).word(0).word(0).word('A').word('B');
    DlgTemplate t;
    std::string error;
    EXPECT_FALSE(DlgTemplate_Parse(b.bytes.data(), b.bytes.size(), &t, &error));
    EXPECT_NE(error.find("the title"), std::string::npos) << error;
}

// Garbage from a fixed generator: every outcome is an answer, never a
// crash, a hang or a read past the end; an item count far beyond what
// the bytes hold reads no more items than fit.
TEST(DialogTemplate, GarbageIsAnsweredWithoutReadingPastTheEnd) {
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(next() % 96);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(next() >> 16);
        if (round % 3 == 0 && bytes.size() >= 4) bytes[0] = 1, bytes[1] = 0, bytes[2] = 0xFF, bytes[3] = 0xFF;
        DlgTemplate t;
        std::string error;
        if (DlgTemplate_Parse(bytes.data(), bytes.size(), &t, &error))
            EXPECT_EQ(t.items.size(), t.header.item_count);
        else
            EXPECT_FALSE(error.empty());
        EXPECT_LE(t.items.size() * 18, bytes.size() + 18);
    }
}

TEST(DialogTemplate, NoBytesAtAll) {
    DlgTemplate t;
    std::string error;
    EXPECT_FALSE(DlgTemplate_Parse(nullptr, 0, &t, &error));
    EXPECT_EQ(DlgTemplate_Style(nullptr, 0), 0u);
}

TEST(DialogTemplate, StyleWordOfBothForms) {
    std::vector<uint8_t> standard = standard_template();
    std::vector<uint8_t> extended = extended_template();
    EXPECT_EQ(DlgTemplate_Style(standard.data(), standard.size()), WS_POPUP | WS_CAPTION | DS_SETFONT);
    EXPECT_EQ(DlgTemplate_Style(extended.data(), extended.size()), WS_POPUP | DS_SETFONT);
    DlgTemplate_SetStyle(extended.data(), extended.size(), WS_CHILD);
    EXPECT_EQ(parse(extended).header.style, WS_CHILD);
    EXPECT_EQ(parse(extended).header.help_id, 77u) << "nothing else changed";
}

}  // namespace
