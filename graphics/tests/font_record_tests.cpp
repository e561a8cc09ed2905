/*
 * Runs short PostScript programs through makefontID, setfont and currentfont, then inspects the
 * native font record behind the object they leave on the operand stack or in the graphics state.
 * Further tests call the native functions directly to select a font, name it, decode composite
 * strings and look up dictionary entries. Programs define their dictionaries in userdict, where
 * the fixture finds them by name. The operand stack lives on between programs, so tests that check
 * its depth or top set PS_ocount to 0 before running another.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

class FontRecords : public GraphicsKernel {
protected:
    // Gives null on an empty stack, so PS_top is not read when there is nothing there.
    FontRecord* top_record() { return PS_ocount ? Font_RecordOf(PS_top()) : nullptr; }
    PSDict* dict_named(const char* name) {
        PSObject* o = PS_lookup(PS_userdict, PS_intern(name, 0));
        return o && PS_typeof(*o) == PS_DICT ? o->value.dict : nullptr;
    }
};

TEST_F(FontRecords, DeviceFontTakesItsIntegersDownToTheMark) {
    // The mark lies right under the face name, so no integer is given and each field takes its
    // default. The units come from the FontMatrix inside FontInfo.
    ASSERT_EQ(RunPS("/D << /FontInfo << /FontMatrix [0.002 0 0 0.002 0 0] >> >> def mark (Arial) 2 D makefontID"), 0)
        << LastErrorName();
    FontRecord* r = top_record();
    ASSERT_TRUE(r);
    EXPECT_EQ(PS_ocount, 1);
    EXPECT_EQ(r->kind, FONT_DEVICE);
    EXPECT_STREQ(r->face_name, "Arial");
    EXPECT_FLOAT_EQ(r->units, 0.002f);
    const int32_t defaults[] = {0, 400, 0, 1, 0, 49, 0, 0};
    for (int i = 0; i < FONT_DEVICE_FIELDS; ++i) EXPECT_EQ(r->device[i], defaults[i]) << i;
    PS_ocount = 0;
    // Nearest the face name first; a ninth integer (the deepest) is dropped.
    ASSERT_EQ(RunPS("mark 99 8 7 6 5 4 3 700 1 (Arial) 2 D makefontID"), 0) << LastErrorName();
    r = top_record();
    ASSERT_TRUE(r);
    EXPECT_EQ(PS_ocount, 1);
    const int32_t given[] = {1, 700, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < FONT_DEVICE_FIELDS; ++i) EXPECT_EQ(r->device[i], given[i]) << i;
}

TEST_F(FontRecords, OperandErrorsLeaveTheStack) {
    struct Case { const char* program; const char* error; int depth; };
    // The depth counts the operands a failed call must leave in place. Type 2 reads on below the
    // face name until a mark: with no mark the stack underflows, and a name among the integers is
    // a typecheck. The type 1 dictionary fails for having Encoding but no CharStrings.
    const Case cases[] = {
        {"1 << >> makefontID", "stackunderflow", 2},
        {"0 7 << >> makefontID", "rangecheck", 3},
        {"0 << >> 1 makefontID", "typecheck", 3},
        {"0 1 << /Encoding [] >> makefontID", "invalidfont", 3},
        {"(x) 2 << >> makefontID", "stackunderflow", 3},
        {"mark /x (x) 2 << >> makefontID", "typecheck", 5},
    };
    for (auto& c : cases) {
        PS_ocount = 0;
        EXPECT_EQ(RunPS(c.program), PS_intern(c.error, 0)) << c.program;
        EXPECT_EQ(PS_ocount, c.depth) << c.program;
    }
}

TEST_F(FontRecords, OutlineFontWidthsAndSerials) {
    ASSERT_EQ(RunPS("/O << /CharStrings << >> /Encoding [/.notdef /a /b] /Metrics << /a 500 /b [0 250] >> "
                    "/PaintType 2 /StrokeWidth 20 >> def 0 1 O makefontID 0 1 O makefontID"),
              0) << LastErrorName();
    ASSERT_EQ(PS_ocount, 2);
    FontRecord* first = Font_RecordOf(PS_top(1));
    FontRecord* second = Font_RecordOf(PS_top(0));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->serial, first->serial + 1);
    EXPECT_FLOAT_EQ(first->units, 0.001f);
    EXPECT_TRUE(MessagesContain("WARNING: Can't resolve Units (assume=0.001) of font type 1"));
    EXPECT_FLOAT_EQ(first->stroke_width, 20);
    ASSERT_TRUE(first->widths);
    // Widths are indexed by character code and held in 16.16 fixed point: /a is at code 1, and 500
    // * 0.001 * 65536 gives 32768.
    EXPECT_EQ(first->widths[1], static_cast<int32_t>(500 * 0.001f * 65536.0));
    EXPECT_EQ(first->widths[2], 0);  // an array is not a width here
    EXPECT_EQ(first->widths[200], 0);  // beyond Encoding
    EXPECT_TRUE(MessagesContain("Invalid metrics type for glyph: b"));
}

TEST_F(FontRecords, RecordsMadeInsideSaveGiveTheirSerialsBack) {
    // If the first record has serial n, the one inside save takes n + 1 and restore frees that
    // number, so the last record gets n + 1 again, not n + 2. The pop uncovers the save object
    // that restore needs.
    ASSERT_EQ(RunPS("/O << /CharStrings << >> /Encoding [] >> def 0 1 O makefontID save 0 1 O makefontID pop restore "
                    "0 1 O makefontID"),
              0) << LastErrorName();
    ASSERT_EQ(PS_ocount, 2);
    EXPECT_EQ(Font_RecordOf(PS_top(0))->serial, Font_RecordOf(PS_top(1))->serial + 1);
}

TEST_F(FontRecords, NativeSelectionComparesOnlyTheScale) {
    ASSERT_EQ(RunPS("/O << /CharStrings << >> /Encoding [] /FontMatrix [1 0 0 1 0 0] >> def "
                    "/O load /FID 0 1 O makefontID put O setfont"),
              0) << LastErrorName();
    FontRecord* r = PS_GState.font;
    ASSERT_TRUE(r);
    PS_Graphics.font_changed = false;
    // This differs from the font's matrix only in its second number, 0.5. The call therefore
    // counts as no change and the old matrix stays, although currentfont is still reset to null.
    Matrix m{1, 0.5f, 0, 1, 0, 0};
    Font_SetCurrent(r, &m);
    EXPECT_EQ(PS_typeof(PS_GState.currentfont), PS_NULL);
    EXPECT_FALSE(PS_Graphics.font_changed);
    EXPECT_EQ(PS_GState.font_matrix.b, 0);
    m.a = 2;
    Font_SetCurrent(r, &m);
    EXPECT_TRUE(PS_Graphics.font_changed);
    EXPECT_EQ(PS_GState.font_matrix.a, 2);
    // currentfont after a native selection carries the native matrix.
    PS_ocount = 0;
    // The 0.5 ignored by the first call appears here, since the second call, with a new scale,
    // took over the whole matrix.
    ASSERT_EQ(RunPS("currentfont /FontMatrix get aload pop"), 0) << LastErrorName();
    EXPECT_EQ(Stack(), "2 0.5 0 1 0 0");
}

TEST_F(FontRecords, NamesComeFromFullNameOrFontName) {
    // B has both names: FullName wins, and its spaces become hyphens.
    ASSERT_EQ(RunPS("/A << /FontName /Foo-Bar >> def /B << /FontInfo << /FullName (Nimbus Roman Bold) >> "
                    "/FontName /X >> def /C << >> def"),
              0) << LastErrorName();
    EXPECT_STREQ(Font_GetName(dict_named("A")), "Foo-Bar");
    EXPECT_STREQ(Font_GetName(dict_named("B")), "Nimbus-Roman-Bold");
    EXPECT_EQ(Font_GetName(dict_named("C")), nullptr);
}

struct DecodeCase {
    const char* name;
    const char* keys;      // FMapType and the keys it needs
    // A std::string with an explicit length where needed, because some cases contain zero bytes.
    std::string bytes;
    const char* decoded;   // "font:code" per character
};

class CompositeDecoding : public FontRecords, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(CompositeDecoding, DecodesEachCharacter) {
    const DecodeCase& c = GetParam();
    std::string program = std::string("/T << /FMapType ") + c.keys +
                          " /Encoding [] /FDepVector [] >> def /x 0 T makefontID";
    ASSERT_EQ(RunPS(program.c_str()), 0) << LastErrorName();
    FontRecord* r = top_record();
    ASSERT_TRUE(r);
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const uint8_t* end = p + c.bytes.size();
    // Kept across calls: after a shift or escape, later characters stay in the chosen font until
    // another one changes it.
    int32_t font = 0;
    std::string out;
    while (p < end) {
        // Reset for each call, so that one which yields no character, such as a shift at the end
        // or a lone last byte, leaves -1 and ends the loop.
        int32_t code = -1;
        p = Font_DecodeComposite(r, p, end, &font, &code);
        if (code < 0) break;
        out += (out.empty() ? "" : " ") + std::to_string(font) + ":" + std::to_string(code);
    }
    EXPECT_EQ(out, c.decoded);
}

// In nine_seven, bytes 01 85 form 389: the high nine bits give font 3, the low seven give code 5.
// In double_escape, two escapes add 256 to the next byte, so 3 selects font 259. In subs_vector,
// the leading 01 means two-byte codes and 0080 gives font 0 the first 128; code 0085 is 133, which
// leaves 5 in font 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CompositeDecoding,
    ::testing::Values(
        DecodeCase{"eight_eight", "2", std::string("\x01\x41\x02\x42\x03", 5), "1:65 2:66"},
        DecodeCase{"one_seven", "4", "\x85\x05", "1:5 0:5"},
        DecodeCase{"nine_seven", "5", "\x01\x85", "3:5"},
        DecodeCase{"two_byte_codes_keep_the_font", "9", std::string("\x01\x02\x00\x41", 4), "0:258 0:65"},
        DecodeCase{"escape", "3 /EscChar 255", "A\xff\x02" "B", "0:65 2:66"},
        DecodeCase{"double_escape", "7 /EscChar 255", "\xff\xff\x03" "A\xff\x01" "B", "259:65 1:66"},
        DecodeCase{"shift", "8 /ShiftIn 15 /ShiftOut 14", "\x0e" "A\x0f" "B", "1:65 0:66"},
        DecodeCase{"shift_at_the_end", "8 /ShiftIn 15 /ShiftOut 14", "A\x0e", "0:65"},
        DecodeCase{"subs_vector", "6 /SubsVector <01 00 80>", std::string("\x00\x05\x00\x85", 4), "0:5 1:5"},
        DecodeCase{"missing_escape_key", "3", "AB", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Without a font the dictionary operators give an object that refers to
// no dictionary; reading from it must fail cleanly.
TEST_F(FontRecords, NoFontGivesAnEmptyFontDictionary) {
    PS_GState.font = nullptr;
    PS_GState.currentfont = PS_make_null();
    PS_GState.root_font = PS_make_null();
    for (const char* op : {"currentfont", "rootfont", "currentfontdict"}) {
        PS_ocount = 0;
        std::string program = std::string(op) + " /FontName known";
        // The outcome of known and length is not checked, only that they return; get has to report
        // an error.
        RunPS(program.c_str());
        PS_ocount = 0;
        program = std::string(op) + " length";
        RunPS(program.c_str());
        PS_ocount = 0;
        program = std::string(op) + " /FontName get";
        EXPECT_NE(RunPS(program.c_str()), 0) << op;
    }
}

}  // namespace

namespace {

// A kept key finds what a lookup by text finds, before the name exists
// (nothing, and no name made) and after a program makes it.
TEST_F(FontRecords, AKeptKeyFindsItsEntryOnceAProgramMakesTheName) {
    // No program run earlier in the process may use this text, or the check that the name does not
    // exist yet would fail.
    static FontKey key{"KeptKeyNoProgramUsedYet"};
    ASSERT_EQ(RunPS("/D << /Other 1 >> def"), 0) << LastErrorName();
    EXPECT_EQ(Font_Lookup(dict_named("D"), key), nullptr);
    // With -1 PS_intern only searches, so a negative result proves that the lookup by key made no
    // name.
    EXPECT_LT(PS_intern("KeptKeyNoProgramUsedYet", -1), 0);
    ASSERT_EQ(RunPS("/E << /KeptKeyNoProgramUsedYet 7 >> def"), 0) << LastErrorName();
    // Going from E to D and back shows that the key does not hold on to an entry, or to a miss,
    // from the dictionary searched before.
    for (const char* dict : {"E", "D", "E"}) {
        PSObject* by_key = Font_Lookup(dict_named(dict), key);
        EXPECT_EQ(by_key, Font_Lookup(dict_named(dict), "KeptKeyNoProgramUsedYet")) << dict;
        if (std::string(dict) == "E") {
            ASSERT_NE(by_key, nullptr);
            EXPECT_EQ(by_key->value.integer, 7);
        }
    }
    EXPECT_EQ(Font_Lookup(nullptr, key), nullptr);
}

}  // namespace
