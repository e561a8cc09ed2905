#include "shell/preview_spelling.h"

#include "dvi/preview/page_cache.h"
#include "dvi/preview/page_spelling.h"
#include "dvi/preview/preview_state.h"
#include "editor/char_tables.h"
#include "editor/spell.h"
#include "editor/tex_line_parser.h"

namespace {

constexpr int SPELL_TARGET_PREVIEW = 2;

bool is_letter(uint16_t code) { return buf_isletter(code); }

// A key changes a word or two of the page drawn again after it; the
// words around them are looked up once.
bool correct(const uint16_t* codes, int n) { return Spell_CheckShownWord(codes, n) != 0; }

bool preview_marks_on() { return tex_spellparams.highlighting && (spell_params.target & SPELL_TARGET_PREVIEW); }

// What the preview's underlines depend on; all alike while its marks are
// off, since no page shows any then.
struct SpellingLook {
    bool on = false;
    int dictionary_type = 0;
    const void* dictionary = nullptr;
    uint32_t dictionary_length = 0;
    uint32_t dictionary_changes = 0;
    int32_t handle_abbrevs = 0;
    int32_t min_word_len = 0;

    static SpellingLook now() {
        SpellingLook look;
        if (!preview_marks_on()) return look;
        look.on = true;
        look.dictionary_type = PS_typeof(spell_dictionary);
        look.dictionary = spell_dictionary.value.pointer;
        look.dictionary_length = spell_dictionary.length;
        look.dictionary_changes = Spell_DictionaryChanges();
        look.handle_abbrevs = tex_spellparams.handle_abbrevs;
        look.min_word_len = spell_params.min_word_len;
        return look;
    }
    bool operator==(const SpellingLook&) const = default;
};

}  // namespace

bool Preview_Page_Spelling(PageSpelling* checker) {
    if (!preview_marks_on()) return false;
    checker->handle_abbrevs = tex_spellparams.handle_abbrevs != 0;
    checker->is_letter = is_letter;
    checker->correct = correct;
    return true;
}

void Preview_Spelling_Follow() {
    // A program starts with the preview's marks off.
    static SpellingLook drawn_with;
    const SpellingLook look = SpellingLook::now();
    if (look == drawn_with) return;
    drawn_with = look;
    Invalidate_PageCache(0, "spelling settings");
    Refresh_Preview(0, 0, 0, 0);
}
