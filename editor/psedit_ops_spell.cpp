// Spelling and the TeX line parser: the spelling operators, the scripts'
// tables the parser reads, and the parser's search for the next
// misspelled word or marked command of a line.
#include "editor/positions.h"
#include "editor/psedit_ops.h"
#include "editor/spell.h"
#include "editor/spell_ops.h"
#include "editor/tex_line_parser.h"
#include "ps/composite.h"
#include "ps/vm.h"

namespace {

// The spelling operators keep their own bodies.
int32_t setspelldict(const EditCall& c) { return SpellOp_setspelldict(c.frame, c.op); }
int32_t currentspelldict(const EditCall& c) { return SpellOp_currentspelldict(c.frame, c.op); }
int32_t setspellparams(const EditCall& c) { return SpellOp_setspellparams(c.frame, c.op); }
int32_t checkword(const EditCall& c) { return SpellOp_checkword(c.frame, c.op); }
int32_t correctionforall(const EditCall& c) { return SpellOp_correctionforall(c.frame, c.op); }
int32_t lookupword(const EditCall& c) { return SpellOp_LookupWord(c.frame, c.op); }

// object op -: stores one of the parser's tables after checking its type.
int32_t set_table(const EditCall& c, PSObject* slot, bool (*accepts)(const PSObject&)) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    if (PS_typeof(c.at(0)) != PS_NULL && !accepts(c.at(0))) return c.fail(PSE_typecheck);
    *slot = c.at(0);
    c.pop(1);
    return 0;
}

int32_t get_table(const EditCall& c, const PSObject& table) {
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    PS_push(table);
    return 0;
}

int32_t setsyntaxdict(const EditCall& c) { return set_table(c, &tex_linetables.syntax, PS_is_dictlike); }
int32_t currentsyntaxdict(const EditCall& c) { return get_table(c, tex_linetables.syntax); }
int32_t setaccentsdict(const EditCall& c) { return set_table(c, &tex_linetables.accents, PS_is_dictlike); }
int32_t currentaccentsdict(const EditCall& c) { return get_table(c, tex_linetables.accents); }
int32_t setshortcuts(const EditCall& c) { return set_table(c, &tex_linetables.shortcuts, PS_is_arraylike); }
int32_t currentshortcuts(const EditCall& c) { return get_table(c, tex_linetables.shortcuts); }

// array sethilightdict -: every element a string, an array or a packed array.
int32_t sethilightdict(const EditCall& c) {
    if (c.count < 1) return c.fail(PSE_stackunderflow);
    const PSObject& list = c.at(0);
    if (!PS_is_arraylike(list)) return c.fail(PSE_typecheck);
    for (uint32_t i = 0; i < list.length; ++i) {
        const PSObject& e = list.value.array[i];
        if (PS_typeof(e) != PS_STRING && !PS_is_arraylike(e)) return c.fail(PSE_typecheck);
    }
    tex_linetables.hilight = list;
    c.pop(1);
    return 0;
}

// string column Parse-TeXLine start end true | false
// string column dictionary-or-array Parse-TeXLine start end true | false
// The column and the results are byte offsets in the string; the third
// operand is the spelling dictionary for this call only.
int32_t parse_texline(const EditCall& c) {
    if (c.count < 2) return c.fail(PSE_stackunderflow);
    const bool own_dictionary = PS_is_dictlike(c.at(0)) || PS_typeof(c.at(0)) == PS_ARRAY;
    const int n = own_dictionary ? 3 : 2;
    if (c.count < n) return c.fail(PSE_stackunderflow);
    const PSObject line = c.at(n - 1);
    if (PS_typeof(line) != PS_STRING || c.type(n - 2) != PS_INTEGER) return c.fail(PSE_typecheck);
    if (int32_t e = c.need_room(n, 3)) return c.fail(e);
    const char* bytes = line.length ? line.value.string : "";
    const int length = static_cast<int>(line.length);
    const int column = buf_textcharcolumn(bytes, length, c.integer(n - 2));
    PSObject kept = spell_dictionary;
    if (own_dictionary) spell_dictionary = c.at(0);
    const bool found = Parse_TeXLine(bytes, length, column, 1) == nullptr;
    spell_dictionary = kept;
    c.pop(n);
    if (found) {
        TeXParsedWord w = ParsedWord();
        PSEdit_pushpos(buf_textbytecolumn(bytes, length, w.start), buf_textbytecolumn(bytes, length, w.end));
    }
    PS_push_bool(found);
    return 0;
}

// - ParsedWord unicodestring: a copy of the word the last search found.
int32_t parsedword(const EditCall& c) {
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    TeXParsedWord w = ParsedWord();
    const uint32_t n = w.length > 0 ? static_cast<uint32_t>(w.length) : 0;
    PSObject s = PS_newstring(n * 2);
    if (n && !s.value.string) return c.fail(PSE_VMerror);
    s.type = static_cast<uint8_t>((s.type & ~PS_TYPE_MASK) | PS_UNICODESTRING);
    s.length = n;
    for (uint32_t i = 0; i < n; ++i) s.value.unicode[i] = w.codes[i];
    PS_push(s);
    return 0;
}

const PSEditOp spell_ops[] = {
    {"setspelldict", setspelldict},
    {"currentspelldict", currentspelldict},
    {"setsyntaxdict", setsyntaxdict},
    {"currentsyntaxdict", currentsyntaxdict},
    {"setaccentsdict", setaccentsdict},
    {"currentaccentsdict", currentaccentsdict},
    {"setshortcuts", setshortcuts},
    {"currentshortcuts", currentshortcuts},
    {"sethilightdict", sethilightdict},
    {"setspellparams", setspellparams},
    {"checkword", checkword},
    {"correctionforall", correctionforall},
    {"RadEruDIC.LookupWord", lookupword},
    {"Parse-TeXLine", parse_texline},
    {"ParsedWord", parsedword},
};

}  // namespace

PSEditGroup PSEdit_SpellOps() { return {spell_ops, static_cast<int>(sizeof spell_ops / sizeof spell_ops[0])}; }
