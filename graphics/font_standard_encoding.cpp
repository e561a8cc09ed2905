/*
 * Turns a character code into its StandardEncoding glyph name by indexing one of two constant
 * tables. One table covers codes 32 to 126 and the other 161 to 251; codes outside both have no
 * name.
 */
#include "graphics/font_standard_encoding.h"

namespace {

// Indexed by code - 32, so "A", code 65, is entry 33. Codes 39 and 96 are the curly quoteright and
// quoteleft here, not the ASCII quote and grave.
const char* const PRINTABLE[95] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright", "parenleft",
    "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A",
    "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "quoteleft", "a", "b", "c",
    "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "braceleft", "bar", "braceright", "asciitilde",
};

// Codes 161..251; empty texts are unused codes.
const char* const UPPER[91] = {
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "", "endash", "dagger",
    "daggerdbl", "periodcentered", "", "paragraph", "bullet", "quotesinglbase", "quotedblbase", "quotedblright",
    "guillemotright", "ellipsis", "perthousand", "", "questiondown", "", "grave", "acute", "circumflex", "tilde",
    "macron", "breve", "dotaccent", "dieresis", "", "ring", "cedilla", "", "hungarumlaut", "ogonek", "caron",
    "emdash", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "AE", "", "ordfeminine", "", "", "", "",
    "Lslash", "Oslash", "OE", "ordmasculine", "", "", "", "", "", "ae", "", "", "", "dotlessi", "", "", "lslash",
    "oslash", "oe", "germandbls",
};

}  // namespace

// Code 174 reads UPPER[13], "fi". Code 176 reads UPPER[15], an empty text, and gives nullptr.
// Negative codes, 127 to 160 and those above 251 match neither range, so they leave name null and
// read no table. The names are literals that the caller must not free.
const char* Font_StandardGlyphName(int code) {
    const char* name = nullptr;
    if (code >= 32 && code <= 126) name = PRINTABLE[code - 32];
    if (code >= 161 && code <= 251) name = UPPER[code - 161];
    return name && *name ? name : nullptr;
}
