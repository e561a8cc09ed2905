/*
 * Walks a clamped range of stop points once, turning run ends into a blank or line feed and the
 * other points, except box entries, into UTF-8 letters.
 */
#include "dvi/preview/copy_text.h"

#include "dvi/search/text_matcher.h"

namespace {

void append_utf8(std::string* out, char32_t c)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The shift binds tighter than the OR, so 0xE9 gives the bytes C3 A9.
        out->push_back(static_cast<char>(0xC0 | c >> 6));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | c >> 12));
        out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string Stop_Points_Text(const StopPointList& list, int first, int last, const uint16_t* map)
{
    std::string text;
    // Bounds outside the list are clamped; an empty or reversed range gives an empty string.
    if (first < 0)
        first = 0;
    if (last > list.count)
        last = list.count;
    for (int i = first; i < last; ++i) {
        const StopPoint& p = list.points[static_cast<size_t>(i)];
        if (p.code == STOP_BOX_ENTRY)
            continue;
        if (p.code == STOP_RUN_END) {
            // A stop point between words after a word's end adds no blank.
            if (i > first && list.points[static_cast<size_t>(i) - 1].code == STOP_RUN_END)
                continue;
            // The next run below this baseline begins a new line; one on
            // it is the next word.
            const bool next_line = i + 1 < list.count
                && list.points[static_cast<size_t>(i) + 1].y - list.points[static_cast<size_t>(i) + 1].height > p.y;
            // With p.y 100, a next point at y 112 and height 8 has its top at 104, hence a line
            // feed; height 15 puts it at 97, a blank. The look-ahead may read past last, but not
            // past the list.
            text.push_back(next_line ? '\n' : ' ');
            continue;
        }
        // Codes from 256 up bypass the map, which has no entry for them.
        const uint16_t code = p.code < 256 ? map[p.code] : p.code;
        char16_t letters[4];
        const int n = Spell_Out_Ligature(code, letters);
        for (int k = 0; k < n; ++k)
            append_utf8(&text, letters[k]);
    }
    return text;
}
