/*
 * Keeps a glyph's stem hints in the record's fixed array, without exact duplicates. Hints are
 * added first and sorted afterwards; sorting moves entries, so an index found before it may name
 * another hint later.
 */
#include "fontconv/type1/hint_table.h"

#include <algorithm>

int Hint_Find(const FontSubset* s, int32_t kind, float position, float width) {
    for (int i = 0; i < s->HintCount; ++i) {
        const HintEntry& h = s->Hints[i];
        if (h.kind == kind && h.position == position && h.width == width) return i;
    }
    return -1;
}

void Hint_Add(FontSubset* s, int32_t kind, float position, float width) {
    if (Hint_Find(s, kind, position, width) >= 0 || s->HintCount >= FONT_SUBSET_MAX_HINTS) return;
    s->Hints[s->HintCount++] = HintEntry{kind, position, width};
}

void Hint_Sort(FontSubset* s) {
    // The sort is stable: stems that share kind and position but differ in width stay in the order
    // they were added.
    std::stable_sort(s->Hints, s->Hints + s->HintCount, [](const HintEntry& a, const HintEntry& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.position < b.position;
    });
}

void Hint_Clear(FontSubset* s) {
    s->HintCount = 0;
    s->HintReplacements = 0;
    s->HintMarks = 0;
    std::fill(s->HintMask, s->HintMask + FONT_SUBSET_MASK_BYTES, 0);
}
