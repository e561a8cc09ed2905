// Letters and the spacing accents set over or under them, as one text:
// TeX's \accent, a maths accent or a cedilla overlaid on its letter draw
// two glyphs, where the text a reader copies has the accented letter.
#pragma once

// The combining mark a spacing accent (U+00B4 acute, U+02D9 dot above,
// ...) stands for over or under a letter; 0 when the character is none.
char32_t SVGWrite_CombiningMark(char32_t spacing);
// The one character that Unicode's canonical composition makes of the
// letter and the combining mark; 0 when it has none (a dotless i with a
// dieresis stays two characters).
char32_t SVGWrite_Composed(char32_t base, char32_t mark);
