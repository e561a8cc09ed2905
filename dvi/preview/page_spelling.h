// Spelling on the typeset page: after a page is drawn, its words (built
// from its stop points) go to the program's spelling checker, and each
// word the checker rejects gets the misspelled mark on its stop points and
// a red underline two pixels below its baseline, one piece per line for a
// word hyphenated across lines. A hit test on a marked character gives the
// word and its source range, which the script's spelling menu asks for.
//
// The checker is the editor's; the preview only builds the words, so it
// reaches the checker through the procedures it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvi/stop_points.h"

struct PageSpelling {
    // An apostrophe followed by a letter stays inside a word ("don't").
    bool handle_abbrevs = true;
    // Whether the editor's character classes call the code a letter.
    bool (*is_letter)(uint16_t code) = nullptr;
    // Whether the checker takes the word of n codes as correct.
    bool (*correct)(const uint16_t* codes, int n) = nullptr;
};

// One piece of underline in the list's pixels: from x0 to x1 on row y.
struct SpellUnderline {
    int32_t x0 = 0, x1 = 0, y = 0;
};

// Words never hold more characters than this; longer ones are checked by
// their first ones.
constexpr int SPELL_WORD_LIMIT = 63;

// Clears the misspelled mark on the stop points [from, to) of the list;
// with a checker, checks their words (characters through `map`, 256
// entries from font code to character) and marks those it rejects.
// Returns the underlines of the marked words.
std::vector<SpellUnderline> Spell_StopPoints(StopPointList* list, int from, int to, const uint16_t* map,
                                             const PageSpelling* checker);

// A misspelled word of the list: its characters and the source range of
// its first and last character.
struct MisspelledWord {
    bool found = false;
    std::u16string word;
    uint32_t file_special = 0;
    int line1 = 0, column1 = 0;
    int line2 = 0, column2 = 0;
};

// The marked word around the stop point index (its marked neighbours of
// the same word toggle, across run ends); not found when the point bears
// no mark.
MisspelledWord Misspelled_Word_At(const StopPointList& list, int index, const uint16_t* map);

// The preview's hit test found the stop point index of the list (-1:
// none): the misspelled word there, if any, is kept for misspelledregion.
void Remember_Misspelled_Hit(const StopPointList& list, int index);
// The misspelled word the last hit test found, its characters through
// map; not found when it found none.
MisspelledWord Last_Misspelled_Hit(const uint16_t* map);
