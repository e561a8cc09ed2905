// Matching a pattern against the characters of a page as the page
// interpreter hands them out, run by run. Two matchers: the 8-bit one
// folds case and never backtracks (as the viewer always has); the
// Unicode one maps the page's bytes through a code map, spells out the
// f-ligatures and backtracks inside a partial match.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dvi/search/dvi_search_record.h"

// Identity; ASCII lower case to upper; 192..223 to 224..255 and 168 to
// 184 (the single-byte Cyrillic code page's pairs).
const std::array<uint8_t, 256>& Search_Case_Table();

using CodeMap = std::array<uint16_t, 256>;

// The letters a character stands for: the ligatures U+FB00..U+FB06
// spelled out, any other character itself. Returns their count (at most 3).
int Spell_Out_Ligature(uint16_t code, char16_t* letters);

// The matching state of one page; `record` receives a match.
struct TextMatcher {
    DVI_SearchRecord* record = nullptr;
    const CodeMap* code_map = nullptr;   // set: the Unicode matcher
    int matched = 0;                     // length of the partial match
    // The page index of the character each matched pattern unit came from.
    std::vector<int> unit_from;
};

// A fresh page: no partial match.
void Reset_Matcher(TextMatcher* matcher);

// One run of characters with `first` characters of the page before it,
// on baseline v (DVI units).
void DVI_Match_Text(TextMatcher* matcher, const uint32_t* codes, int count, int32_t v, int first);
void DVI_Match_Unicode_Text(TextMatcher* matcher, const uint32_t* codes, int count, int32_t v,
                            int first);

