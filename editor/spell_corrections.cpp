// Corrections: candidates one edit away from a word (insertion,
// transposition, deletion, substitution, split) over each dictionary's
// alphabet, kept when a dictionary knows them, given the case of the word
// and offered once each to the script's procedure.
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/positions.h"
#include "editor/spell.h"
#include "editor/spell_run.h"
#include "editor/spell_text.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/exec.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"

namespace {

// The edit buffers hold 96 codes: an insertion into a word of 94 codes
// still fits with room to spare, so longer words get no candidates at all.
constexpr int EDIT_BUFFER = 96;
constexpr int MAX_EDIT_WORD = 94;
constexpr int OFFERED_UNITS = 1024;
constexpr int MAX_ALPHABET = 512;
constexpr int CHARSET_BITS_BYTES = 8192;

struct Corrections {
    uint16_t lower[256];
    uint16_t upper[256];
    uint16_t inverse[256];
    std::vector<uint16_t> alphabet;
    bool translating = false;
    int case_mode = 0;  // 0 as found, 1 first letter upper, 2 all upper
    const SpellCorrectionTarget* target = nullptr;
    uint16_t offered[OFFERED_UNITS];
    int offered_used = 0;
    int32_t stop = 0;  // the result that ended the enumeration

    uint16_t to_lower(uint16_t c) const { return c < 256 ? lower[c] : spell_lccode()[c]; }
    uint16_t to_upper(uint16_t c) const { return c < 256 ? upper[c] : spell_uccode()[c]; }
};

bool already_offered(const Corrections& s, const uint16_t* codes, int n) {
    for (int i = 0; i < s.offered_used;) {
        int end = i;
        while (end < s.offered_used && s.offered[end] != 0) ++end;
        if (end - i == n && std::memcmp(s.offered + i, codes, static_cast<size_t>(n) * 2) == 0) return true;
        i = end + 1;
    }
    return false;
}

// The candidate as an object for the procedure, or a null object when VM
// is exhausted.
PSObject candidate_object(const Corrections& s, const uint16_t* codes, int n) {
    if (s.target->unicode_word) {
        PSObject o = PS_make(PS_UNICODESTRING, static_cast<uint32_t>(n));
        o.value.unicode = static_cast<uint16_t*>(PS_alloc(static_cast<uint32_t>(n ? n : 1), 2));
        if (!o.value.unicode) return PS_make_null();
        std::memcpy(o.value.unicode, codes, static_cast<size_t>(n) * 2);
        PS_stamp(o);
        return o;
    }
    char bytes[SPELL_MAX_CODES];
    int length = 0;
    if (buf_utf8mode()) {
        length = spell_utf8(codes, n, bytes, SPELL_MAX_CODES);
        if (length < 0) return PS_make_null();
    } else {
        for (int i = 0; i < n; ++i) bytes[length++] = static_cast<char>(codes[i]);
    }
    PSObject o = PS_newstring(static_cast<uint32_t>(length));
    if (!o.value.string) return PS_make_null();
    std::memcpy(o.value.string, bytes, static_cast<size_t>(length));
    return o;
}

// Gives the candidate the pass's case, offers it once, and runs the
// procedure on it. False once the enumeration has been stopped.
bool emit(Corrections& s, const uint16_t* candidate, int n) {
    if (s.stop) return false;
    uint16_t codes[EDIT_BUFFER];
    std::memcpy(codes, candidate, static_cast<size_t>(n) * 2);
    if (s.case_mode == 1 && n > 0) codes[0] = s.to_upper(codes[0]);
    if (s.case_mode == 2)
        for (int i = 0; i < n; ++i) codes[i] = s.to_upper(codes[i]);
    if (already_offered(s, codes, n)) return true;
    if (s.offered_used + n + 1 <= OFFERED_UNITS) {
        std::memcpy(s.offered + s.offered_used, codes, static_cast<size_t>(n) * 2);
        s.offered_used += n;
        s.offered[s.offered_used++] = 0;
    }
    if (s.translating)
        for (int i = 0; i < n; ++i) codes[i] = s.inverse[codes[i] & 0xFF];
    PSObject word = candidate_object(s, codes, n);
    if (PS_typeof(word) == PS_NULL) return true;
    if (PS_push(word)) return true;
    s.stop = PS_execobject(s.target->procedure, nullptr);
    return s.stop == 0;
}

// Translated candidates are bytes of the dictionary already.
bool known(const Corrections& s, const uint16_t* codes, int n) {
    return Spell_LookupIn(spell_dictionary, codes, n, s.translating) != 0;
}

bool try_candidate(Corrections& s, const uint16_t* codes, int n) {
    if (known(s, codes, n)) return emit(s, codes, n);
    return true;
}

bool insertions(Corrections& s, const uint16_t* word, int n) {
    uint16_t c[EDIT_BUFFER];
    for (uint16_t letter : s.alphabet)
        for (int at = 0; at <= n; ++at) {
            std::memcpy(c, word, static_cast<size_t>(at) * 2);
            c[at] = letter;
            std::memcpy(c + at + 1, word + at, static_cast<size_t>(n - at) * 2);
            if (!try_candidate(s, c, n + 1)) return false;
        }
    return true;
}

bool transpositions(Corrections& s, const uint16_t* word, int n) {
    uint16_t c[EDIT_BUFFER];
    for (int at = 0; at + 1 < n; ++at) {
        std::memcpy(c, word, static_cast<size_t>(n) * 2);
        c[at] = word[at + 1];
        c[at + 1] = word[at];
        if (!try_candidate(s, c, n)) return false;
    }
    return true;
}

bool deletions(Corrections& s, const uint16_t* word, int n) {
    if (n <= 1) return true;
    uint16_t c[EDIT_BUFFER];
    for (int at = 0; at < n; ++at) {
        std::memcpy(c, word, static_cast<size_t>(at) * 2);
        std::memcpy(c + at, word + at + 1, static_cast<size_t>(n - at - 1) * 2);
        if (!try_candidate(s, c, n - 1)) return false;
    }
    return true;
}

bool substitutions(Corrections& s, const uint16_t* word, int n) {
    uint16_t c[EDIT_BUFFER];
    std::memcpy(c, word, static_cast<size_t>(n) * 2);
    for (int at = 0; at < n; ++at) {
        for (uint16_t letter : s.alphabet) {
            if (letter == word[at]) continue;
            c[at] = letter;
            if (!try_candidate(s, c, n)) return false;
        }
        c[at] = word[at];
    }
    return true;
}

bool splits(Corrections& s, const uint16_t* word, int n) {
    if (n < 3) return true;
    uint16_t c[EDIT_BUFFER];
    for (int at = 1; at < n; ++at) {
        if (!known(s, word, at) || !known(s, word + at, n - at)) continue;
        std::memcpy(c, word, static_cast<size_t>(at) * 2);
        c[at] = ' ';
        std::memcpy(c + at + 1, word + at, static_cast<size_t>(n - at) * 2);
        if (!emit(s, c, n + 1)) return false;
    }
    return true;
}

// The five generators in order; false once the enumeration stopped.
bool edit_chain(Corrections& s, const uint16_t* word, int n, int case_mode) {
    if (s.stop) return false;
    if (n > MAX_EDIT_WORD) return true;
    s.case_mode = case_mode;
    bool go_on = insertions(s, word, n) && transpositions(s, word, n) && deletions(s, word, n) &&
                 substitutions(s, word, n) && splits(s, word, n);
    s.case_mode = 0;
    return go_on;
}

// Offers form when it is known, then runs the chain on it.
bool offer_and_chain(Corrections& s, const uint16_t* form, int n, int case_mode) {
    if (s.stop) return false;
    if (known(s, form, n) && !emit(s, form, n)) return false;
    return edit_chain(s, form, n, case_mode);
}

void case_passes(Corrections& s, const uint16_t* word, int n) {
    int capitals = 0, cased = 0;
    for (int i = 0; i < n; ++i) {
        if (s.to_lower(word[i]) != word[i]) ++capitals;
        if (s.to_lower(word[i]) != s.to_upper(word[i])) ++cased;
    }
    uint16_t all_lower[EDIT_BUFFER], all_upper[EDIT_BUFFER], capitalised[EDIT_BUFFER];
    for (int i = 0; i < n; ++i) {
        all_lower[i] = s.to_lower(word[i]);
        all_upper[i] = s.to_upper(word[i]);
        capitalised[i] = i == 0 ? all_upper[i] : all_lower[i];
    }
    bool first_capital = s.to_lower(word[0]) != word[0];
    bool first_is_upper = s.to_upper(word[0]) == word[0];
    if (capitals == 0) {
        offer_and_chain(s, capitalised, n, 0);
        offer_and_chain(s, all_upper, n, 0);
    } else if (first_capital && (capitals == 1 || capitals == cased)) {
        edit_chain(s, all_lower, n, capitals == 1 ? 1 : 2);
        if (capitals < cased) offer_and_chain(s, all_upper, n, 0);
        else edit_chain(s, capitalised, n, 2);
    } else if (capitals == cased) {
        // Every cased letter a capital behind a caseless first character.
    } else {
        offer_and_chain(s, all_upper, n, 0);
        offer_and_chain(s, all_lower, n, first_is_upper ? 1 : 0);
        if (first_is_upper) offer_and_chain(s, capitalised, n, 0);
    }
}

// Sets up the maps, the word's byte form and the alphabet of a dictionary
// with a "Translate" string. False when it offers nothing for this word.
bool prepare_translated(Corrections& s, PSDict* dict, const PSObject& translate, const uint16_t* codes, int n,
                        uint16_t* word) {
    if (n > 127) return false;
    uint32_t size = translate.length;
    if (size == 0) {
        PS_Message("WARNING: empty `Translate' string in dictionary", nullptr);
        return false;
    }
    const unsigned char* table = reinterpret_cast<const unsigned char*>(translate.value.string);
    for (int i = 0; i < n; ++i) word[i] = table[codes[i] % size];
    for (uint32_t m = 0; m < size; ++m) {
        uint16_t lm = m < 256 ? spell_lccode_8bit()[m] : spell_lccode()[m & 0xFFFF];
        uint16_t um = m < 256 ? spell_uccode_8bit()[m] : spell_uccode()[m & 0xFFFF];
        s.lower[table[m]] = table[lm % size];
        s.upper[table[m]] = table[um % size];
        s.inverse[table[m]] = static_cast<uint16_t>(m);
    }
    s.inverse['?'] = '?';
    s.translating = true;

    const PSObject* charset = PS_lookup(dict, PS_intern("CharSet", 0));
    if (!charset) {
        PS_Message("INFO: There is no CharSet, ignore dictionary", nullptr);
        return false;
    }
    if (PS_typeof(*charset) != PS_STRING || charset->length != 256) {
        PS_Message("ERROR: Invalid CharSet type/size, ignore dictionary", nullptr);
        return false;
    }
    const unsigned char* marks = reinterpret_cast<const unsigned char*>(charset->value.string);
    int foreign = 0;
    for (int i = 0; i < n; ++i) {
        if (codes[i] > 255) {
            char text[64];
            std::snprintf(text, sizeof text, "word[%d/%d]=%d >= 256", i, n, codes[i]);
            PS_Message("WARNING: word letter is out of range: ", text);
            ++foreign;
            continue;
        }
        uint16_t b = word[i];
        if (!marks[b] && !marks[s.lower[b] & 0xFF] && !marks[s.upper[b] & 0xFF]) ++foreign;
    }
    if (foreign >= 2) return false;
    for (int b = 0; b < 256; ++b)
        if (marks[b]) s.alphabet.push_back(static_cast<uint16_t>(b));
    return true;
}

// The alphabet of a dictionary without "Translate": the bit set its
// CharSet procedure leaves. False when it offers nothing.
bool prepare_unicode(Corrections& s, PSDict* dict) {
    const PSObject* charset = PS_lookup(dict, PS_intern("CharSet", 0));
    if (!charset) {
        PS_Message("INFO: There is no CharSet, ignore dictionary", nullptr);
        return false;
    }
    if (!PS_is_procedure(*charset)) {
        PS_Message("ERROR: Invalid CharSet type/size, ignore dictionary", nullptr);
        return false;
    }
    PSObject bits;
    if (Spell_RunInDictionary(dict, "CharSet", nullptr, "Corrections-WARNING: ", &bits)) return false;
    if (PS_typeof(bits) != PS_STRING || bits.length != CHARSET_BITS_BYTES) {
        PS_Message("Corrections-WARNING: ", "Incorrect type/size of CharSetBits");
        return false;
    }
    const unsigned char* set = reinterpret_cast<const unsigned char*>(bits.value.string);
    for (int code = 0; code < 65536 && static_cast<int>(s.alphabet.size()) < MAX_ALPHABET; ++code)
        if (set[code >> 3] & (1 << (code & 7))) s.alphabet.push_back(static_cast<uint16_t>(code));
    return true;
}

void corrections_of_dict(Corrections& s, PSDict* dict, const uint16_t* codes, int n) {
    for (int c = 0; c < 256; ++c) {
        s.lower[c] = spell_lccode()[c];
        s.upper[c] = spell_uccode()[c];
        s.inverse[c] = static_cast<uint16_t>(c);
    }
    s.alphabet.clear();
    s.translating = false;
    uint16_t word[SPELL_MAX_CODES];
    const PSObject* translate = PS_lookup(dict, PS_intern("Translate", 0));
    if (translate) {
        if (PS_typeof(*translate) != PS_STRING) {
            PS_Message("WARNING: incorrect type of `Translate' key in dictionary", nullptr);
            return;
        }
        if (!prepare_translated(s, dict, *translate, codes, n, word)) return;
    } else {
        if (!prepare_unicode(s, dict)) return;
        std::memcpy(word, codes, static_cast<size_t>(n) * 2);
    }
    if (n <= 0 || n > MAX_EDIT_WORD) return;
    // An edit of the first letter of a capitalised word ("Slayed" ->
    // "flayed") must not cost the candidate its capital.
    bool first_capital = s.to_lower(word[0]) != word[0];
    if (!edit_chain(s, word, n, first_capital ? 1 : 0)) return;
    case_passes(s, word, n);
}

}  // namespace

int32_t Spell_Corrections(const uint16_t* codes, int n, const SpellCorrectionTarget& target) {
    // Each enumeration has its own state: the procedure may start another.
    Corrections s;
    s.target = &target;
    // Lookups move the members of an array that know a word to the front;
    // the walk goes over the members as they were when it began.
    std::vector<PSObject> members;
    if (PS_is_arraylike(spell_dictionary))
        members.assign(spell_dictionary.value.array, spell_dictionary.value.array + spell_dictionary.length);
    else
        members.push_back(spell_dictionary);
    for (const PSObject& member : members) {
        if (s.stop) break;
        if (!PS_is_dictlike(member) || PS_is_freed(member)) continue;
        corrections_of_dict(s, member.value.dict, codes, n);
    }
    return s.stop;
}
