// The spelling state kept between script events: the current dictionary,
// the checker's parameters and the case tables.
#include "editor/spell.h"

#include <cstring>

#include "editor/tex_line_parser.h"
#include "ps/optparam.h"

SpellParams spell_params;
PSObject spell_dictionary = PS_make_null();

namespace {

// Goes up even when the same dictionary is set again, so that LookupCache drops answers that may
// be out of date.
uint32_t dictionary_changes = 0;

}  // namespace

void Spell_SetDictionary(const PSObject& dictionary) {
    spell_dictionary = dictionary;
    ++dictionary_changes;
}

uint32_t Spell_DictionaryChanges() { return dictionary_changes; }

namespace {

struct CaseTables {
    uint16_t lower[65536];
    uint16_t upper[65536];
    uint16_t lower_8bit[256];
    uint16_t upper_8bit[256];
    CaseTables() { Reset(); }
    void Reset() {
        // Each code maps to itself, so no character has case until the tables are filled in.
        for (unsigned c = 0; c < 65536; ++c) lower[c] = upper[c] = static_cast<uint16_t>(c);
        std::memset(lower_8bit, 0, sizeof lower_8bit);
        std::memset(upper_8bit, 0, sizeof upper_8bit);
    }
};

// Built on first use and kept until the program ends, so the pointers handed out below stay valid.
CaseTables& case_tables() {
    static CaseTables tables;
    return tables;
}

}  // namespace

uint16_t* spell_lccode() { return case_tables().lower; }
uint16_t* spell_uccode() { return case_tables().upper; }
uint16_t* spell_lccode_8bit() { return case_tables().lower_8bit; }
uint16_t* spell_uccode_8bit() { return case_tables().upper_8bit; }

void Spell_ResetCaseTables() { case_tables().Reset(); }

// The contents are copied and the tables stay in place, so pointers already handed out see the
// alternate cases. The sizes come from the saved arrays, which must not be larger than the 8-bit
// tables.
Spell_AlternateCasesScope::Spell_AlternateCasesScope() {
    CaseTables& t = case_tables();
    std::memcpy(lower_, t.lower, sizeof lower_);
    std::memcpy(upper_, t.upper, sizeof upper_);
    std::memcpy(t.lower, t.lower_8bit, sizeof lower_);
    std::memcpy(t.upper, t.upper_8bit, sizeof upper_);
}

// Changes made to the swapped entries during the scope are lost here.
Spell_AlternateCasesScope::~Spell_AlternateCasesScope() {
    CaseTables& t = case_tables();
    std::memcpy(t.lower, lower_, sizeof lower_);
    std::memcpy(t.upper, upper_, sizeof upper_);
}

// Registers the same variables that setspellparams writes, and installs Spell_CheckWord as the TeX
// checker, so one call sets up both.
void Spell_RegisterParams() {
    PS_RegisterOptParam("SpellTarget", &spell_params.target);
    PS_RegisterOptParam("SpellHighlighting", &tex_spellparams.highlighting);
    PS_RegisterOptParam("SpellMinWordLen", &spell_params.min_word_len);
    PS_RegisterOptParam("SpellHandleAbbrevs", &tex_spellparams.handle_abbrevs);
    PS_RegisterOptParam("SpellComments", &tex_spellparams.comments);
    tex_spellcheck = Spell_CheckWord;
}
