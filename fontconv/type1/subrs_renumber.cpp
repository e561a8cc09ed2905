#include "fontconv/type1/subrs_renumber.h"

#include <algorithm>
#include <vector>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/charstring_writer.h"
#include "ps/composite.h"
#include "ps/vm.h"

namespace {

// Subrs 0-3 belong to flex and hint replacement: called by number from
// every font, they keep their places.
constexpr int32_t FIXED_SUBRS = 4;
constexpr int32_t OTHERSUBR_HINT_REPLACEMENT = 3;

// An operand as the rewrite follows it: a number written in the
// charstring (with its place) or a value computed while it runs.
struct Operand {
    float value;
    size_t start, end;  // the literal's bytes; start == end: computed
    bool hint_replacement;  // what "pop" returns after othersubr 3
};

// A number as an integer; -1 beyond the integer range.
int32_t whole(float value) {
    return value >= -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : -1;
}

struct Rewrite {
    size_t start, end;
    int32_t number;
};

// A subroutine that starts hint replacement for its caller: it begins
// "1 3 callothersubr pop callsubr", so the caller writes "n k callsubr"
// with n the number of the subroutine holding the new hints.
bool replaces_hints(const std::vector<uint8_t>& plain) {
    size_t position = 0;
    CharStringToken t[3];
    for (CharStringToken& token : t)
        if (!CharString_NextToken(plain, &position, &token)) return false;
    return t[0].is_number && t[0].number == 1 && t[1].is_number && t[1].number == OTHERSUBR_HINT_REPLACEMENT &&
           !t[2].is_number && t[2].command == CS_CALLOTHERSUBR;
}

// The places of the subroutine numbers of one charstring and their new
// values: false when a number is computed (or out of range). `helpers`
// flags the subroutines that replace hints for their caller; `helper`
// says that this charstring is one, whose argument comes from its caller.
bool find_calls(const std::vector<uint8_t>& plain, const std::vector<int32_t>& renumbered,
                const std::vector<bool>& helpers, bool helper, std::vector<Rewrite>* rewrites) {
    std::vector<Operand> stack;
    bool hint_replacement_pending = false;
    auto subr_number = [&](const Operand& o) {
        const int32_t old = whole(o.value);
        if (o.start == o.end || static_cast<float>(old) != o.value || old < 0 ||
            old >= static_cast<int32_t>(renumbered.size()) || renumbered[old] < 0)
            return false;
        if (renumbered[old] != old) rewrites->push_back({o.start, o.end, renumbered[old]});
        return true;
    };
    size_t position = 0;
    CharStringToken token;
    for (size_t start = 0; CharString_NextToken(plain, &position, &token); start = position) {
        if (token.is_number) {
            stack.push_back({token.number, start, position, false});
            continue;
        }
        switch (token.command) {
        case CS_CALLSUBR: {
            if (stack.empty()) return false;
            const Operand o = stack.back();
            stack.pop_back();
            // After "n 1 3 callothersubr pop" the number was renumbered
            // where it was written.
            if (!o.hint_replacement && !subr_number(o)) return false;
            const int32_t target = o.hint_replacement ? -1 : whole(o.value);
            if (target >= 0 && helpers[static_cast<size_t>(target)]) {
                if (stack.empty() || !subr_number(stack.back())) return false;
            }
            // What the subroutine leaves is not followed.
            stack.clear();
            break;
        }
        case CS_CALLOTHERSUBR: {
            if (stack.size() < 2) return false;
            const int32_t othersubr = whole(stack.back().value);
            const int32_t count = whole(stack[stack.size() - 2].value);
            stack.resize(stack.size() - 2);
            hint_replacement_pending = othersubr == OTHERSUBR_HINT_REPLACEMENT && count == 1;
            // A helper's argument is its caller's, renumbered there.
            if (hint_replacement_pending && helper && stack.empty()) break;
            if (count < 0 || static_cast<size_t>(count) > stack.size()) return false;
            if (hint_replacement_pending && !subr_number(stack.back())) return false;
            stack.resize(stack.size() - static_cast<size_t>(count));
            break;
        }
        case CS_POP: stack.push_back({0, 0, 0, hint_replacement_pending}); break;
        case CS_DIV:
            if (stack.size() < 2) return false;
            stack.pop_back();
            stack.back() = {0, 0, 0, false};
            break;
        case CS_RETURN: case CS_ENDCHAR: return true;
        default: stack.clear(); break;
        }
    }
    return true;
}

// The charstring with its subroutine numbers replaced, sealed again.
PSObject rewritten(FontSubset* s, const std::vector<uint8_t>& plain, const std::vector<Rewrite>& rewrites) {
    CS_StartOutput(s);
    size_t at = 0;
    for (const Rewrite& r : rewrites) {
        for (; at < r.start; ++at) CS_PutByte(s, plain[at]);
        CS_PutNumber(s, r.number);
        at = r.end;
    }
    for (; at < plain.size(); ++at) CS_PutByte(s, plain[at]);
    return CS_SealedString(s, s->OutBuffer, s->OutPosition);
}

std::vector<uint8_t> plain_of(const FontSubset* s, const PSObject& stored) {
    std::vector<uint8_t> plain;
    if (PS_typeof(stored) == PS_STRING)
        CharString_Decrypt(FontSubset_Bytes(stored), static_cast<int32_t>(stored.length), s->LenIV, &plain);
    return plain;
}

// One used charstring renumbered: false when it cannot be.
bool renumber(FontSubset* s, const PSObject& stored, const std::vector<int32_t>& renumbered,
              const std::vector<bool>& helpers, bool helper, PSObject* out) {
    if (PS_typeof(stored) != PS_STRING) return false;
    const std::vector<uint8_t> plain = plain_of(s, stored);
    std::vector<Rewrite> rewrites;
    if (!find_calls(plain, renumbered, helpers, helper, &rewrites)) return false;
    if (rewrites.empty()) {
        *out = stored;
        return true;
    }
    // A helper's argument is met after the helper's own number.
    std::sort(rewrites.begin(), rewrites.end(), [](const Rewrite& a, const Rewrite& b) { return a.start < b.start; });
    // A charstring that does not fit the output buffer keeps the numbering.
    if (plain.size() + 4 * rewrites.size() + static_cast<size_t>(FontSubset_LeadBytes(s)) >
        static_cast<size_t>(s->OutEnd))
        return false;
    *out = rewritten(s, plain, rewrites);
    return out->value.string != nullptr;
}

}  // namespace

bool FontSubset_RenumberSubrs(FontSubset* s, PSObject* subrs, PSDict** charstrings) {
    if (s->SubrCount <= FIXED_SUBRS) return false;
    std::vector<int32_t> renumbered(static_cast<size_t>(s->SubrCount), -1);
    int32_t count = 0;
    for (int32_t i = 0; i < s->SubrCount; ++i)
        if (i < FIXED_SUBRS || UsedMark_Test(s->Subrs[i])) renumbered[static_cast<size_t>(i)] = count++;

    std::vector<bool> helpers(static_cast<size_t>(s->SubrCount), false);
    for (int32_t i = 0; i < s->SubrCount; ++i)
        if (UsedMark_Test(s->Subrs[i])) helpers[static_cast<size_t>(i)] = replaces_hints(plain_of(s, s->Subrs[i]));

    PSObject new_subrs = PS_newarray(static_cast<uint32_t>(count));
    PSDict* new_charstrings = PS_newdict(s->CharStrings->length);
    if (!new_subrs.value.array || !new_charstrings) return false;
    for (int32_t i = 0; i < s->SubrCount; ++i) {
        const int32_t to = renumbered[static_cast<size_t>(i)];
        if (to < 0) continue;
        PSObject subr;
        // An unused fixed subroutine is kept as it is: nothing calls it.
        if (!UsedMark_Test(s->Subrs[i])) subr = s->Subrs[i];
        else if (!renumber(s, s->Subrs[i], renumbered, helpers, helpers[static_cast<size_t>(i)], &subr)) return false;
        new_subrs.value.array[to] = subr;
    }
    PS_dictinorder(s->CharStrings);
    for (int32_t i = 0; i < s->CharStrings->length; ++i) {
        const PSDictEntry& entry = s->CharStrings->entries[i];
        if (!UsedMark_Test(entry.value)) continue;
        PSObject glyph;
        if (!renumber(s, entry.value, renumbered, helpers, false, &glyph)) return false;
        UsedMark_Set(glyph);
        PS_def(new_charstrings, entry.key, glyph);
    }
    *subrs = new_subrs;
    *charstrings = new_charstrings;
    return true;
}
