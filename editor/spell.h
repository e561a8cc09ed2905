// Spelling: the current spelling dictionary, the checker's case rules and
// the correction generator.
//
// A spelling dictionary is a PostScript dictionary whose procedure
// "LookupWord" takes a word as a string and leaves a boolean or an integer
// (nonzero = known). Optional keys: "Translate" (a string mapping a code c
// to the byte at c modulo its length; absent: the word goes as UTF-8) and
// "CharSet" (the alphabet the corrections draw their letters from). The
// current dictionary may also be an array of such dictionaries, searched
// in order, the last one that knew a word moved to the front.
#pragma once

#include <cstdint>

#include "ps/object.h"

// The parameters of the checker that are not the line parser's (its own
// three live in tex_spellparams). Scripts reach them by name once
// Spell_RegisterParams has run.
struct SpellParams {
    int32_t min_word_len = 2;  // SpellMinWordLen: shorter words are always correct
    int32_t target = 1;        // SpellTarget: bit 0 text view marks, bit 1 preview marks
};
extern SpellParams spell_params;

// The current spelling dictionary: an array, a dictionary, or null (no
// word is ever found).
extern PSObject spell_dictionary;

// The editor's case tables: lower and upper case of every 16-bit code (the
// identity at start) and the 8-bit pair the checker uses below 256 (zero
// at start; the scripts fill them).
uint16_t* spell_lccode();       // 65,536 entries
uint16_t* spell_uccode();       // 65,536 entries
uint16_t* spell_lccode_8bit();  // 256 entries
uint16_t* spell_uccode_8bit();  // 256 entries
// Puts the four tables back as they are at start.
void Spell_ResetCaseTables();

// While one lives, the 8-bit pair stands in the first 256 entries of the
// full case tables (what the preview cases its text by, in place of the
// editor's); its end puts back what stood there, whatever was stored into
// either table meanwhile.
class Spell_AlternateCasesScope {
public:
    Spell_AlternateCasesScope();
    ~Spell_AlternateCasesScope();
    Spell_AlternateCasesScope(const Spell_AlternateCasesScope&) = delete;
    Spell_AlternateCasesScope& operator=(const Spell_AlternateCasesScope&) = delete;

private:
    uint16_t lower_[256];
    uint16_t upper_[256];
};

// Registers SpellTarget, SpellHighlighting, SpellMinWordLen,
// SpellHandleAbbrevs and SpellComments with the interpreter and makes the
// line parser check its words through Spell_CheckWord.
void Spell_RegisterParams();

// Looks a word of n 16-bit codes up in the current dictionary: nonzero
// when known. A member of an array that knows the word moves to the front.
int Spell_LookupWord(const uint16_t* codes, int n);

// Looks a word up in one dictionary object (a dictionary or an array).
// With codes_are_bytes the codes are taken as the bytes of the dictionary
// even when it has a "Translate" string (the corrections generate them so).
int Spell_LookupIn(PSObject& dictionary, const uint16_t* codes, int n, bool codes_are_bytes);

// 1 when the word is correct: shorter than SpellMinWordLen, known as
// given, or a capitalised or all-capital form of a known word; else 0.
int Spell_CheckWord(const uint16_t* codes, int n);

// Makes the dictionary current (setspelldict) and raises the count below.
void Spell_SetDictionary(const PSObject& dictionary);

// Raised by every setspelldict, the same dictionary set again included.
// Which words a dictionary knows is its own PostScript's business, out of
// the checker's sight: a script that changes them (adds a word to a user
// dictionary, removes one) sets the dictionary again, so that verdicts
// kept from before and the marks drawn with them are dropped.
uint32_t Spell_DictionaryChanges();

// Spell_CheckWord for the words the views show: the source view's rows,
// parsed again on every paint, and the preview's pages hold the same
// document's words, so one cache of the dictionary's answers serves both.
// It is dropped when the dictionary is set or another one is current; the
// case rules and SpellMinWordLen apply afresh on every check.
int Spell_CheckShownWord(const uint16_t* codes, int n);

// Where the corrections go: the procedure runs once per distinct
// candidate, which is pushed as a unicode string when unicode_word, else
// as a string (UTF-8 in the UTF-8 encoding mode, else one byte a code).
struct SpellCorrectionTarget {
    PSObject procedure;
    bool unicode_word = false;
};

// Offers the corrections of a word of n codes from every member of the
// current dictionary. Returns 0, or the result that ended the procedure
// and so the enumeration (the error is not raised any further).
int32_t Spell_Corrections(const uint16_t* codes, int n, const SpellCorrectionTarget& target);

// Case of a code as the checker sees it: the 8-bit tables below 256, the
// full tables from 256 on.
inline uint16_t spell_lower(uint16_t c) { return c < 256 ? spell_lccode_8bit()[c] : spell_lccode()[c]; }
inline uint16_t spell_upper(uint16_t c) { return c < 256 ? spell_uccode_8bit()[c] : spell_uccode()[c]; }
