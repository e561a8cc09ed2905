#include "shell/preview_spelling.h"

#include "dvi/preview/page_spelling.h"
#include "editor/char_tables.h"
#include "editor/spell.h"
#include "editor/tex_line_parser.h"

namespace {

constexpr int SPELL_TARGET_PREVIEW = 2;

bool is_letter(uint16_t code) { return buf_isletter(code); }

bool correct(const uint16_t* codes, int n) { return Spell_CheckWord(codes, n) != 0; }

}  // namespace

bool Preview_Page_Spelling(PageSpelling* checker) {
    if (!tex_spellparams.highlighting || !(spell_params.target & SPELL_TARGET_PREVIEW)) return false;
    checker->handle_abbrevs = tex_spellparams.handle_abbrevs != 0;
    checker->is_letter = is_letter;
    checker->correct = correct;
    return true;
}
