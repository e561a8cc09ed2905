// Looking words up in the current spelling dictionary, and the checker's
// case rules on top of the lookup.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "editor/spell.h"
#include "editor/spell_run.h"
#include "editor/spell_text.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// No dictionary takes a longer word; the byte form then fits in 128 bytes.
constexpr int MAX_LOOKUP_CODES = 127;
constexpr int MAX_LOOKUP_BYTES = 128;
constexpr int NESTED_BUFFERS = 4;

bool answer_of(const PSObject& o) {
    switch (PS_typeof(o)) {
    case PS_BOOLEAN:
        return o.value.word != 0;
    case PS_INTEGER:
        return o.value.integer != 0;
    default:
        return false;
    }
}

// The byte form of the word for one dictionary, or -1 when it has none.
int byte_form(PSDict* dict, const uint16_t* codes, int n, bool codes_are_bytes, char* out) {
    const PSObject* translate = PS_lookup(dict, PS_intern("Translate", 0));
    if (!translate) return spell_utf8(codes, n, out, MAX_LOOKUP_BYTES);
    if (PS_typeof(*translate) != PS_STRING) {
        PS_Message("WARNING: incorrect type of `Translate' key in dictionary", nullptr);
        return -1;
    }
    if (codes_are_bytes) {
        for (int i = 0; i < n; ++i) out[i] = static_cast<char>(codes[i]);
        return n;
    }
    // An empty table maps nothing: dividing by its length would fault.
    if (translate->length == 0) {
        PS_Message("WARNING: empty `Translate' string in dictionary", nullptr);
        return -1;
    }
    for (int i = 0; i < n; ++i) out[i] = translate->value.string[codes[i] % translate->length];
    return n;
}

int lookup_in_dict(PSDict* dict, const uint16_t* codes, int n, bool codes_are_bytes) {
    if (n > MAX_LOOKUP_CODES) return 0;
    // The word goes to the procedure in a buffer that lives for ever: a
    // check per typed word must not use up VM, and a procedure that keeps
    // the string never reads freed memory. A procedure that checks words
    // itself gets buffers of its own for a few levels, then VM.
    static char buffers[NESTED_BUFFERS][MAX_LOOKUP_BYTES];
    static int nesting = 0;
    char local[MAX_LOOKUP_BYTES];
    int length = byte_form(dict, codes, n, codes_are_bytes, local);
    if (length < 0) return 0;
    PSObject word;
    if (nesting < NESTED_BUFFERS) {
        word = PS_make(PS_STRING, static_cast<uint32_t>(length));
        word.value.string = buffers[nesting];
    } else {
        word = PS_newstring(static_cast<uint32_t>(length));
        if (!word.value.string) return 0;
    }
    std::memcpy(word.value.string, local, static_cast<size_t>(length));
    ++nesting;
    PSObject answer;
    int32_t error = Spell_RunInDictionary(dict, "LookupWord", &word, "HL-WARNING: ", &answer);
    --nesting;
    if (error) return 0;
    return answer_of(answer) ? 1 : 0;
}

// The member at index moves to the front; the ones before it shift back.
void move_to_front(PSObject* members, uint32_t index) {
    PSObject found = members[index];
    std::memmove(members + 1, members, index * sizeof(PSObject));
    members[0] = found;
}

}  // namespace

int Spell_LookupIn(PSObject& dictionary, const uint16_t* codes, int n, bool codes_are_bytes) {
    if (PS_is_dictlike(dictionary) && !PS_is_freed(dictionary))
        return lookup_in_dict(dictionary.value.dict, codes, n, codes_are_bytes);
    if (!PS_is_arraylike(dictionary)) return 0;
    for (uint32_t i = 0; i < dictionary.length; ++i) {
        PSObject member = dictionary.value.array[i];
        if (!PS_is_dictlike(member) || PS_is_freed(member)) continue;
        if (!lookup_in_dict(member.value.dict, codes, n, codes_are_bytes)) continue;
        if (i > 0 && PS_typeof(dictionary) == PS_ARRAY) move_to_front(dictionary.value.array, i);
        return 1;
    }
    return 0;
}

int Spell_LookupWord(const uint16_t* codes, int n) { return Spell_LookupIn(spell_dictionary, codes, n, false); }

namespace {

// The current dictionary's answers kept by word, dropped when the
// dictionary is set or another one is current.
class LookupCache {
public:
    // As Spell_LookupWord.
    int lookup(const uint16_t* codes, int n) {
        // Far more words than a document's pages show.
        constexpr size_t MAX_KEPT = 200000;
        const PSObject& current = spell_dictionary;
        if (changes_ != Spell_DictionaryChanges() || PS_typeof(current) != PS_typeof(dictionary_) ||
            current.value.pointer != dictionary_.value.pointer || current.length != dictionary_.length ||
            PS_is_freed(current) || known_.size() >= MAX_KEPT) {
            known_.clear();
            changes_ = Spell_DictionaryChanges();
            dictionary_ = current;
        }
        std::u16string word(reinterpret_cast<const char16_t*>(codes), static_cast<size_t>(std::max(n, 0)));
        const auto kept = known_.find(word);
        if (kept != known_.end()) return kept->second ? 1 : 0;
        const int known = Spell_LookupWord(codes, n);
        known_.emplace(std::move(word), known != 0);
        return known;
    }

private:
    uint32_t changes_ = 0;
    PSObject dictionary_ = PS_make_null();
    std::unordered_map<std::u16string, bool> known_;
};

// Spell_CheckWord with its lookups answered through `cache` (none: the
// dictionary itself).
int check_word(const uint16_t* codes, int n, LookupCache* cache) {
    auto lookup = [cache](const uint16_t* word, int length) {
        return cache ? cache->lookup(word, length) : Spell_LookupWord(word, length);
    };
    if (n < spell_params.min_word_len) return 1;
    if (lookup(codes, n)) return 1;
    if (n <= 0 || spell_lower(codes[0]) == codes[0]) return 0;
    int capitals = 0, cased = 0;
    for (int i = 0; i < n; ++i) {
        if (spell_lower(codes[i]) != codes[i]) ++capitals;
        if (spell_lower(codes[i]) != spell_upper(codes[i])) ++cased;
    }
    if (capitals >= 2 && capitals < cased) return 0;
    if (n >= 128) return 0;
    uint16_t form[128];
    for (int i = 0; i < n; ++i) form[i] = spell_lower(codes[i]);
    if (lookup(form, n)) return 1;
    if (capitals < cased) return 0;
    form[0] = codes[0];
    return lookup(form, n) ? 1 : 0;
}

}  // namespace

int Spell_CheckWord(const uint16_t* codes, int n) { return check_word(codes, n, nullptr); }

int Spell_CheckShownWord(const uint16_t* codes, int n) {
    static LookupCache shown;
    return check_word(codes, n, &shown);
}
