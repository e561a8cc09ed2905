// Letters and the spacing accents set over or under them, as one text:
// TeX's \accent, a maths accent or a cedilla overlaid on its letter draw
// two glyphs, where the text a reader copies has the accented letter.
#pragma once

#include <string>

// The combining mark a spacing accent (U+00B4 acute, U+02D9 dot above,
// ...) stands for over or under a letter; 0 when the character is none.
char32_t SVGWrite_CombiningMark(char32_t spacing);
// The one character that Unicode's canonical composition makes of the
// letter and the combining mark; 0 when it has none (a dotless i with a
// dieresis stays two characters).
char32_t SVGWrite_Composed(char32_t base, char32_t mark);
// The letter with combining marks (nearest the letter first) as
// Unicode's canonical composition has it: the marks below the letter
// before those above, each composed with the letter where Unicode has the
// character and no mark of its class or a later one stays apart before it.
std::u32string SVGWrite_Accented(char32_t letter, std::u32string marks);
