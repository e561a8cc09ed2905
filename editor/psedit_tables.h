// Character tables and display settings owned by the editor's operator
// family besides the ones other modules keep (the catcode table, the case
// tables, the display mapping and the clipboard tables).
#pragma once

#include <cstdint>

// The alternate category codes for the first 256 codes (zero at start);
// the scripts keep a second set here to swap in.
uint8_t* psedit_altcatcodes();

// The characters drawn at hard and soft line ends; 0 switches a mark off.
struct LineBreakMarks {
    int32_t hard = 182;
    int32_t soft = 133;
};
extern LineBreakMarks psedit_linebreakmarks;

// Puts the category codes to their start values: 12 for every code,
// 11 for A-Z and a-z, 10 for blank and TAB, 0 for '\', 14 for '%'.
void PSEdit_ResetCatcodes();
