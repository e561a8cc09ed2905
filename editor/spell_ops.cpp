/*
 * Connects PostScript programs to the spelling checker through the operand stack. dispatch picks a
 * body by operator index; the body checks its operands, copies out what it needs, and only then
 * pops them and pushes a result. Because errors are raised before anything is popped or set, a
 * failed call leaves the operands and the spelling state alone. The dictionary and parameters set
 * here are the ones that later checks use.
 */
#include "editor/spell_ops.h"

#include "editor/spell.h"
#include "editor/spell_text.h"
#include "editor/spell_wordfile.h"
#include "editor/tex_line_parser.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/opstack.h"

namespace {

// A null pointer is accepted only with length 0, so code that reads length characters never
// follows it.
bool is_word(const PSObject& o) {
    int t = PS_typeof(o);
    return (t == PS_STRING && (o.value.string || o.length == 0)) || (t == PS_UNICODESTRING && (o.value.unicode || o.length == 0));
}

int32_t fail(int32_t error, PSExecFrame* frame, PSObject* op, int count) { return PS_raise(error, frame, op, count); }

}  // namespace

int32_t SpellOp_setspelldict(PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    if (count < 1) return fail(PSE_stackunderflow, frame, op, count);
    const PSObject& d = PS_top();
    // Only the outer object is checked. Array members that are not dictionaries are passed over at
    // lookup time.
    if (PS_typeof(d) != PS_ARRAY && !PS_is_dictlike(d)) return fail(PSE_typecheck, frame, op, count);
    Spell_SetDictionary(d);
    --PS_ocount;
    return 0;
}

int32_t SpellOp_currentspelldict(PSExecFrame* frame, PSObject* op) {
    // Pushes null as long as no dictionary has been set.
    if (PS_push(spell_dictionary)) return fail(PSE_stackoverflow, frame, op, PS_ocount);
    return 0;
}

// The operands are read from the top down, and each may be the mark that
// ends the list: SpellMinWordLen, SpellHandleAbbrevs, SpellComments,
// SpellHighlighting. Everything from the mark up is removed.
int32_t SpellOp_setspellparams(PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    int32_t values[4];
    int given = 0;
    int depth = 0;
    // For "mark true false true 3" the values are 3, 1, 0, 1: the length, abbreviations on,
    // comments off, highlighting on. The first value must be an integer, while the others may be
    // booleans or integers. Running out of operands before a mark or a fourth value is a stack
    // underflow.
    for (; given < 4; ++given, ++depth) {
        if (depth >= count) return fail(PSE_stackunderflow, frame, op, count);
        const PSObject& o = PS_top(depth);
        int t = PS_typeof(o);
        if (t == PS_MARK) break;
        if (t == PS_INTEGER) values[given] = o.value.integer;
        else if (t == PS_BOOLEAN && given > 0) values[given] = o.value.word ? 1 : 0;
        else return fail(PSE_typecheck, frame, op, count);
    }
    // If the loop stopped at the mark, this is its slot. After four values the search goes on
    // downwards, and objects passed on the way are discarded with the rest.
    int mark = count - 1 - depth;
    while (mark >= 0 && PS_typeof(PS_ostack[mark]) != PS_MARK) --mark;
    if (mark < 0) return fail(PSE_unmatchedmark, frame, op, count);
    // Nothing is stored until the mark is found. Parameters not given keep their values, so a mark
    // alone changes nothing.
    if (given > 0) spell_params.min_word_len = values[0];
    if (given > 1) tex_spellparams.handle_abbrevs = values[1];
    if (given > 2) tex_spellparams.comments = values[2];
    if (given > 3) tex_spellparams.highlighting = values[3];
    PS_ocount = mark;
    return 0;
}

int32_t SpellOp_checkword(PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    if (count < 1) return fail(PSE_stackunderflow, frame, op, count);
    if (!is_word(PS_top())) return fail(PSE_typecheck, frame, op, count);
    uint16_t codes[SPELL_MAX_CODES];
    // The codes are taken while the operand is still on the stack. Popping it then leaves room for
    // the answer.
    int n = spell_wordcodes(PS_top(), codes);
    --PS_ocount;
    // Words shorter than min_word_len come out as true without a lookup.
    PS_push_bool(Spell_CheckWord(codes, n) != 0);
    return 0;
}

int32_t SpellOp_correctionforall(PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    if (count < 3) return fail(PSE_stackunderflow, frame, op, count);
    const PSObject& word = PS_top(2);
    if (!is_word(word) || PS_typeof(PS_top(1)) != PS_STRING || !PS_is_procedure(PS_top()))
        return fail(PSE_typecheck, frame, op, count);
    SpellCorrectionTarget target;
    // The procedure, the word's type and its codes are copied before the pop, because running the
    // procedure can overwrite those slots.
    target.procedure = PS_top();
    target.unicode_word = PS_typeof(word) == PS_UNICODESTRING;
    uint16_t codes[SPELL_MAX_CODES];
    int n = spell_wordcodes(word, codes);
    PS_ocount -= 3;
    // Too short a word has its operands removed but gets no corrections, in line with checkword
    // accepting it.
    if (n < spell_params.min_word_len) return 0;
    // An error of the procedure only ends the enumeration.
    Spell_Corrections(codes, n, target);
    return 0;
}

int32_t SpellOp_LookupWord(PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    if (count < 1) return fail(PSE_stackunderflow, frame, op, count);
    const PSObject& word = PS_top();
    if (PS_typeof(word) != PS_STRING) return fail(PSE_typecheck, frame, op, count);
    // The bytes are looked up as they stand, without the case rules of checkword; the caller has
    // already put the word in the dictionary's encoding.
    int known = WordFile_Lookup(reinterpret_cast<const unsigned char*>(word.value.string), static_cast<int>(word.length));
    --PS_ocount;
    PS_push_bool(known != 0);
    return 0;
}

namespace {

const PSOpName names[] = {
    {1, "setspelldict"}, {2, "currentspelldict"}, {3, "setspellparams"}, {4, "checkword"},
    {5, "correctionforall"}, {6, "RadEruDIC.LookupWord"}, {0, nullptr},
};

using Body = int32_t (*)(PSExecFrame*, PSObject*);
// Positions must match the numbers in names. Slot 0 is empty because numbering starts at 1, and
// dispatch refuses it.
const Body bodies[] = {nullptr, SpellOp_setspelldict, SpellOp_currentspelldict, SpellOp_setspellparams,
                       SpellOp_checkword, SpellOp_correctionforall, SpellOp_LookupWord};

int32_t dispatch(int index, PSExecFrame* frame, PSObject* op) {
    if (index <= 0 || index >= static_cast<int>(sizeof bodies / sizeof bodies[0]))
        return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    return bodies[index](frame, op);
}

int init() {
    Spell_RegisterParams();
    return 0;
}

}  // namespace

const PSOpFamily Spell_Family = {names, init, dispatch, nullptr, nullptr, nullptr};
