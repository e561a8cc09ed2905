/*
 * Maps a StandardEncoding code to Unicode in three steps: the two quotes, the ASCII range, then a
 * search of a table for the upper codes.
 */
#include "fontconv/convert/standard_unicode.h"

namespace {

struct CodeValue {
    uint8_t code;
    uint16_t unicode;
};

// Codes 161 and up; the codes 32-126 are ASCII apart from the two quotes.
constexpr CodeValue kUpper[] = {
    {161, 0x00A1}, {162, 0x00A2}, {163, 0x00A3}, {164, 0x2215}, {165, 0x00A5}, {166, 0x0192}, {167, 0x00A7},
    {168, 0x00A4}, {169, 0x0027}, {170, 0x201C}, {171, 0x00AB}, {172, 0x2039}, {173, 0x203A}, {174, 0xFB01},
    {175, 0xFB02}, {177, 0x2013}, {178, 0x2020}, {179, 0x2021}, {180, 0x2219}, {182, 0x00B6}, {183, 0x2022},
    {184, 0x201A}, {185, 0x201E}, {186, 0x201D}, {187, 0x00BB}, {188, 0x2026}, {189, 0x2030}, {191, 0x00BF},
    {193, 0x0060}, {194, 0x00B4}, {195, 0x02C6}, {196, 0x02DC}, {197, 0x00AF}, {198, 0x02D8}, {199, 0x02D9},
    {200, 0x00A8}, {202, 0x02DA}, {203, 0x00B8}, {205, 0x02DD}, {206, 0x02DB}, {207, 0x02C7}, {208, 0x2014},
    {225, 0x00C6}, {227, 0x00AA}, {232, 0x0141}, {233, 0x00D8}, {234, 0x0152}, {235, 0x00BA}, {241, 0x00E6},
    {245, 0x0131}, {248, 0x0142}, {249, 0x00F8}, {250, 0x0153}, {251, 0x00DF},
};

}  // namespace

uint16_t Convert_StandardUnicode(int code) {
    // The quotes must come before the range test, as 0x27 and 0x60 lie within 32 to 126 and would
    // come back unchanged.
    if (code == 0x27) return 0x2019;  // quoteright
    if (code == 0x60) return 0x2018;  // quoteleft
    if (code >= 32 && code <= 126) return uint16_t(code);
    // Code 174 finds 0xFB01, the fi ligature; code 176 has no entry and falls through to 0, as do
    // 127 to 160.
    for (const CodeValue& v : kUpper)
        if (v.code == code) return v.unicode;
    return 0;
}
