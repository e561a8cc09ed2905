/*
 * Searches a page's character codes for a pattern, either as eight-bit text with case folded or as
 * Unicode text with ligatures spelled out. Progress lives in the TextMatcher between calls, so a
 * match can span runs; it must be reset for each page, and runs must arrive in order with `first`
 * as the page index of their first code. A hit goes into the DVI_SearchRecord, whose non-negative
 * end then turns further calls into no-ops.
 */
#include "dvi/search/text_matcher.h"

#include <algorithm>

namespace {

// ASCII folds to upper case but 192..223 folds up by 32; the direction doesn't matter because text
// and pattern both pass through the table. 168 and 184 lie outside that block and need their own
// entry.
std::array<uint8_t, 256> make_case_table()
{
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = static_cast<uint8_t>(c - 'a' + 'A');
    for (int c = 192; c <= 223; ++c)
        table[c] = static_cast<uint8_t>(c + 32);
    table[168] = 184;
    return table;
}

uint32_t fold(uint32_t code)
{
    // Codes from 256 up would index past the table, so they compare as they are.
    return code < 256 ? Search_Case_Table()[code] : code;
}

void record_match(DVI_SearchRecord* record, int start, int end, int32_t v)
{
    record->start = start;
    record->end = end;
    record->left = 0;
    record->top = v / 65536;
}


// After a mismatch inside a partial match: the longest shorter prefix of
// the pattern that ends with what was just read (the matched units and
// `letter`). Keeps `unit_from` in step with it.
void fall_back(TextMatcher* m, const std::u16string& pattern, char16_t letter, int index)
{
    int matched = m->matched;
    // Starts at `matched`, not one above it, since that extension has just failed; going downwards
    // makes the first fit the longest.
    for (int k = matched; k >= 1; --k) {
        if (pattern[k - 1] != letter)
            continue;
        int shift = matched - (k - 1);
        if (pattern.compare(0, k - 1, pattern, shift, k - 1) != 0)
            continue;
        // With "aab" and a third a at index 2, positions {0, 1} shift by one to {1, 2}. The shift
        // is at least 1, so ascending order reads each entry before overwriting it.
        for (int j = 0; j < k - 1; ++j)
            m->unit_from[j] = m->unit_from[shift + j];
        m->unit_from[k - 1] = index;
        m->matched = k;
        return;
    }
    m->matched = 0;
}

}  // namespace

const std::array<uint8_t, 256>& Search_Case_Table()
{
    static const std::array<uint8_t, 256> table = make_case_table();
    return table;
}

void Reset_Matcher(TextMatcher* matcher)
{
    matcher->matched = 0;
    matcher->unit_from.assign(matcher->record ? matcher->record->unicode_text.size() : 0, 0);
}

void DVI_Match_Text(TextMatcher* m, const uint32_t* codes, int count, int32_t v, int first)
{
    DVI_SearchRecord* record = m->record;
    const std::string& pattern = record->text;
    int length = std::min<int>(record->length, static_cast<int>(pattern.size()));
    if (record->end >= 0 || length <= 0 || first + count <= record->start)
        return;
    // A start inside this run skips the codes before it; a run wholly before it was rejected
    // above.
    for (int i = std::max(0, record->start - first); i < count; ++i) {
        if (codes[i] == '-')
            continue;   // hyphenated words are found whole
        uint32_t code = fold(codes[i]);
        if (code == fold(static_cast<uint8_t>(pattern[m->matched]))) {
            ++m->matched;
        } else {
            // Only the current code is reconsidered as a new beginning; earlier ones are not.
            m->matched = code == fold(static_cast<uint8_t>(pattern[0])) ? 1 : 0;
        }
        if (m->matched == length) {
            int end = first + i + 1;
            record_match(record, end - length, end, v);
            return;
        }
    }
}

void DVI_Match_Unicode_Text(TextMatcher* m, const uint32_t* codes, int count, int32_t v, int first)
{
    DVI_SearchRecord* record = m->record;
    const std::u16string& pattern = record->unicode_text;
    int length = std::min<int>(record->length, static_cast<int>(pattern.size()));
    if (record->end >= 0 || length <= 0 || first + count <= record->start || !m->code_map)
        return;
    // Covers a pattern that grew since the last reset.
    if (m->unit_from.size() < pattern.size())
        m->unit_from.resize(pattern.size());
    for (int i = std::max(0, record->start - first); i < count; ++i) {
        uint16_t code = codes[i] < 256 ? (*m->code_map)[codes[i]] : static_cast<uint16_t>(codes[i]);
        if (code == '-')
            continue;
        char16_t letters[3];
        int n = Spell_Out_Ligature(code, letters);
        int index = first + i;
        for (int l = 0; l < n; ++l) {
            if (pattern[m->matched] == letters[l]) {
                m->unit_from[m->matched++] = index;
            } else {
                fall_back(m, pattern, letters[l], index);
            }
            if (m->matched == length) {
                // A match may begin or end inside a ligature, and then the whole code counts as
                // part of it.
                record_match(record, m->unit_from[0], index + 1, v);
                return;
            }
        }
    }
}

// The letters a code stands for: the f-ligatures U+FB00..U+FB06 are spelled
// out, so "fi" in a pattern finds the ligature.
int Spell_Out_Ligature(uint16_t code, char16_t* letters)
{
    static const char16_t* const ligatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"\u017Ft", u"st"};
    if (code < 0xFB00 || code > 0xFB06) {
        letters[0] = code;
        return 1;
    }
    int n = 0;
    for (const char16_t* p = ligatures[code - 0xFB00]; *p; ++p)
        letters[n++] = *p;
    return n;
}
