// The TeX line parser: classifies every character of one line for syntax
// colouring and spell marking, and finds the next misspelled word or
// marked command for the scripts.
//
// Words are assembled from letters, accent commands, shortcuts and
// apostrophes; commands are looked up in the scripts' accents dictionary,
// syntax dictionary and highlight list. The parser works in two buffers
// allocated once and reused for every line, so painting a line allocates
// nothing.
#pragma once

#include <cstdint>

#include "ps/object.h"

// Attributes, one byte per character. Characters outside words get their
// catcode (0..15): 1 for a '{', 12 for punctuation, 0 for an unknown
// command.
enum : uint8_t {
    TEXATTR_ARGUMENT = 6,     // inside an argument the syntax dictionary skips
    TEXATTR_PLAIN = 9,        // every character starts with it
    TEXATTR_WORD = 11,        // a word that is correct or was not checked
    TEXATTR_KNOWN = 13,       // a known command, and the blanks after an accent command
    TEXATTR_COMMENT = 14,
    TEXATTR_MISSPELLED = 15,
};

constexpr int TEXLINE_BUFFER = 32016;     // attributes and codes
constexpr int TEXLINE_MAX_CODES = 32000;  // a longer line is parsed up to here
constexpr int TEXWORD_MAX = 256;          // further codes of a word are dropped

// The scripts' tables. Null objects when not set.
struct TeXLineTables {
    PSObject accents = PS_make_null();    // dictionary: command text -> integer or 256-entry table
    PSObject syntax = PS_make_null();     // dictionary: command text -> skip name or other value
    PSObject hilight = PS_make_null();    // array of names (strings, nested arrays)
    PSObject shortcuts = PS_make_null();  // array indexed by character code
    // Buffer byte -> character code of a word (256 entries); none means
    // the identity. Not used when the buffers hold UTF-8.
    const uint16_t* wordmapping = nullptr;
};
extern TeXLineTables tex_linetables;

// The spelling parameters the parser reads.
struct TeXSpellParams {
    int32_t highlighting = 1;    // mark misspelled words while colouring
    int32_t handle_abbrevs = 1;  // an apostrophe inside a word joins it
    int32_t comments = 0;        // check the words of a comment line
};
extern TeXSpellParams tex_spellparams;

// The spelling check of a finished word: 1 correct, 0 misspelled. None
// installed means no word is checked.
using TeXSpellCheck = int (*)(const uint16_t* word, int length);
extern TeXSpellCheck tex_spellcheck;

// Parses the line from column 0. Words that end before column first are
// correct without a check. mode > 0 searches: the parse stops at the first
// misspelled word ending after first, or at a syntax-dictionary command
// with a name value of its own; the result is then none and ParsedWord
// describes it. Otherwise mode is replaced by 0 when spell highlighting is
// on, else by -1 (no word checked), and the attributes are returned. None
// also when the line buffers cannot be allocated.
const uint8_t* Parse_TeXLine(const char* bytes, int length, int first, int mode);

// The attributes of a line that is not coloured: all plain.
const uint8_t* Line_Prepare(const char* bytes, int length);

// The codes of the line last parsed or prepared (bytes, or the decoded
// characters when the buffers hold UTF-8), and their count.
const uint16_t* tex_linecodes(int* count);

// The word (or command) a search found: its codes and columns in codes.
struct TeXParsedWord {
    const uint16_t* codes;
    int length;
    int start, end;
};
TeXParsedWord ParsedWord();

// 1 when the highlight list holds the command name (without its escape).
int Hilight_Lookup(const uint16_t* codes, int n);
