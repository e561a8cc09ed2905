/*
 * Picks a standard font for a name by searching it for known words, without opening any font. The
 * words yield three style flags and a typeface family; the family selects a row of four face names
 * and the bold and slanted flags select the entry in it. Matching is by case-sensitive substring.
 * A name with none of the words gives nullptr, which leaves the choice of font to the caller.
 */
#include "graphics/font_substitute.h"

namespace {

// A family added here needs both a word in FAMILY_WORDS and a row in faces_of; without the row it
// would be drawn as Times.
enum class Family { Times, Helvetica, Courier, Palatino, Century, Bookman, AvantGarde, Chancery, Symbol };

// Typeface words, the first found in this order deciding: the names of
// typefaces come before the generic words (Serif, Roman, Antiqua), so
// that "HelveticaRoman" is Helvetica and "BookAntiqua" New Century;
// "Bookman" comes before "Book".
constexpr struct {
    // Position in the table decides, not position in the name: a name holding both "Arial" and
    // "Times" is Times, whichever comes first in it.
    std::string_view word;
    Family family;
} FAMILY_WORDS[] = {
    {"Times", Family::Times},          {"Arial", Family::Helvetica},      {"Helvetica", Family::Helvetica},
    {"Swiss", Family::Helvetica},      {"Grotesk", Family::Helvetica},    {"Univers", Family::Helvetica},
    {"Frutiger", Family::Helvetica},   {"Myriad", Family::Helvetica},     {"Optima", Family::Helvetica},
    {"Courier", Family::Courier},      {"Typewriter", Family::Courier},   {"Palatino", Family::Palatino},
    {"Garamond", Family::Palatino},    {"Goudy", Family::Palatino},       {"Bookman", Family::Bookman},
    {"Clarendon", Family::Bookman},    {"Century", Family::Century},      {"Schlbk", Family::Century},
    {"Bodoni", Family::Century},       {"Cooper", Family::Century},       {"Book", Family::Century},
    {"Avant", Family::AvantGarde},     {"Chancery", Family::Chancery},    {"Symbol", Family::Symbol},
    {"Charter", Family::Times},        {"Utopia", Family::Times},         {"Serif", Family::Times},
    {"Roman", Family::Times},          {"Antiqua", Family::Times},
};

constexpr std::string_view BOLD_WORDS[] = {"Bold", "bold", "Bd", "Demi", "Heavy", "Black"};
// "It" covers the full "Italic" as well as the short form in names such as "MyriadPro-It".
constexpr std::string_view SLANT_WORDS[] = {"It", "Oblique"};
// "Cond" also matches "Condensed", while "Cn" is needed for the abbreviated form.
constexpr std::string_view NARROW_WORDS[] = {"Narrow", "Cond", "Cn", "Compressed"};

// Taking the array by reference lets the compiler deduce its size, so a word list can grow without
// a count to update.
template <size_t N>
bool has_any(std::string_view name, const std::string_view (&words)[N]) {
    for (std::string_view word : words)
        if (name.find(word) != std::string_view::npos) return true;
    return false;
}

// The faces of each family: regular, bold, slanted, bold slanted.
// Bookman's regular face is its Demi, as gs draws "Bookman"; a bold
// Bookman is the Demi too, where gs gives the Light face. Chancery and
// Symbol have one face.
const char* const* faces_of(Family family, bool narrow) {
    // The order within a row is fixed by the index FontSubstitute_For computes: 1 for bold plus 2
    // for slanted. The rows are static, so the returned pointer stays valid after the call.
    static const char* const times[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
    static const char* const helvetica[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                            "Helvetica-BoldOblique"};
    // Helvetica alone has narrow faces in these tables; for other families the narrow flag changes
    // nothing, and "Times-Cond" gives "Times-Roman".
    static const char* const helvetica_narrow[] = {"Helvetica-Narrow", "Helvetica-Narrow-Bold",
                                                   "Helvetica-Narrow-Oblique", "Helvetica-Narrow-BoldOblique"};
    static const char* const courier[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
    static const char* const palatino[] = {"Palatino-Roman", "Palatino-Bold", "Palatino-Italic",
                                           "Palatino-BoldItalic"};
    static const char* const century[] = {"NewCenturySchlbk-Roman", "NewCenturySchlbk-Bold",
                                          "NewCenturySchlbk-Italic", "NewCenturySchlbk-BoldItalic"};
    static const char* const bookman[] = {"Bookman-Demi", "Bookman-Demi", "Bookman-DemiItalic",
                                          "Bookman-DemiItalic"};
    static const char* const avantgarde[] = {"AvantGarde-Book", "AvantGarde-Demi", "AvantGarde-BookOblique",
                                             "AvantGarde-DemiOblique"};
    // A family with one face repeats it, so that each index from 0 to 3 is valid.
    static const char* const chancery[] = {"ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic",
                                           "ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic"};
    static const char* const symbol[] = {"Symbol", "Symbol", "Symbol", "Symbol"};
    switch (family) {
    case Family::Times: return times;
    case Family::Helvetica: return narrow ? helvetica_narrow : helvetica;
    case Family::Courier: return courier;
    case Family::Palatino: return palatino;
    case Family::Century: return century;
    case Family::Bookman: return bookman;
    case Family::AvantGarde: return avantgarde;
    case Family::Chancery: return chancery;
    case Family::Symbol: return symbol;
    }
    return times;
}

}  // namespace

const char* FontSubstitute_For(std::string_view name) {
    const bool bold = has_any(name, BOLD_WORDS);
    const bool slanted = has_any(name, SLANT_WORDS);
    const bool narrow = has_any(name, NARROW_WORDS);
    bool named = false;
    // Stands when no typeface word is found but a style word is: "Foo-Bold" becomes
    // "Helvetica-Bold".
    Family family = Family::Helvetica;
    for (const auto& entry : FAMILY_WORDS)
        if (name.find(entry.word) != std::string_view::npos) {
            family = entry.family;
            named = true;
            break;
        }
    // Tests named rather than the family, because Helvetica is both the starting value and a
    // possible match.
    if (!named && !bold && !slanted && !narrow) return nullptr;
    // "Garamond-BoldItalic" is Palatino with index 1 + 2 = 3, "Palatino-BoldItalic";
    // "ArialNarrow-Bold" takes index 1 of the narrow row, "Helvetica-Narrow-Bold".
    return faces_of(family, narrow)[(bold ? 1 : 0) + (slanted ? 2 : 0)];
}
