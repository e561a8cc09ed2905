/*
 * Turns one line of TeX into an attribute byte per column, and on request stops at a word that
 * fails the spelling check or at a command with a name value. Line_Prepare decodes the bytes into
 * shared code and attribute buffers, then LineParser steps through the codes by catcode, gathering
 * letters and accents into a word and marking the rest. Buffers and word data are static, so each
 * parse overwrites the results of the one before. Callers must parse first and read tex_linecodes
 * or ParsedWord afterwards.
 */
#include "editor/tex_line_parser.h"

#include <cstring>

#include "editor/buf_alloc.h"
#include "editor/char_tables.h"
#include "editor/positions.h"
#include "editor/tex_line_tables.h"
#include "ps/message.h"

TeXSpellParams tex_spellparams;
// While this is null, words count as correct and a search can stop only at a command.
TeXSpellCheck tex_spellcheck = nullptr;

namespace {

// Both buffers are allocated on first use and kept for later lines. Their index is a column
// counted in codes, not bytes, and line_count says how many are filled.
uint8_t* line_attributes = nullptr;
uint16_t* line_codes = nullptr;
int line_count = 0;

// The word lives outside the parser so that ParsedWord can still report it after a search has
// stopped.
uint16_t word_codes[TEXWORD_MAX];
int word_length = 0;
int word_start = 0;
int word_end = 0;

// Each buffer is tested separately, so a failed allocation is tried again on the next call without
// repeating the other.
bool ensure_buffers() {
    if (!line_attributes) line_attributes = static_cast<uint8_t*>(buf_alloc(TEXLINE_BUFFER, "Line Buffer"));
    if (!line_codes)
        line_codes = static_cast<uint16_t*>(buf_alloc(TEXLINE_BUFFER * sizeof(uint16_t), "Line Buffer"));
    return line_attributes && line_codes;
}

// The line's bytes as codes: one to one, or decoded from UTF-8.
void load_codes(const char* bytes, int length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    int n = 0;
    if (!buf_utf8mode()) {
        // Codes beyond TEXLINE_MAX_CODES are dropped, here and in the UTF-8 branch.
        for (; n < length && n < TEXLINE_MAX_CODES; ++n) line_codes[n] = p[n];
    } else {
        for (int i = 0; i < length && n < TEXLINE_MAX_CODES;) {
            unsigned code = p[i];
            int trail = buf_utf8trail(p[i]);
            bool ok = trail > 0 && i + trail < length;
            // The mask keeps the lead byte's payload bits. For C3 A9, trail is 1 and the mask 1F,
            // so value starts at 3 and becomes 3 * 64 + 29 hex = E9 hex.
            unsigned value = p[i] & (0x3F >> trail);
            for (int k = 1; ok && k <= trail; ++k) {
                ok = buf_utf8continuation(p[i + k]);
                value = (value << 6) | (p[i + k] & 0x3F);
            }
            // A broken sequence or a code beyond 16 bits is kept byte by byte.
            if (ok && value <= 0xFFFF) {
                code = value;
                i += trail;
            }
            line_codes[n++] = static_cast<uint16_t>(code);
            ++i;
        }
    }
    line_count = n;
}

int catcode(unsigned code) { return buf_catcodes()[code & 0xFFFF]; }
bool is_letter(unsigned code) { return catcode(code) == CAT_LETTER; }

// One parse. A shortcut's replacement is parsed by the same steps as if it
// stood in the line: its characters get no attributes of their own (the
// pattern's columns have them) and every column it reports is the
// pattern's start.
class LineParser {
public:
    // A positive mode searches, 0 checks spelling for highlighting, and a negative mode accepts
    // words unchecked. first is the column from which words are checked.
    LineParser(int first, int mode) : first_(first), mode_(mode) {}

    // False when a search found its word or command.
    bool run(const uint16_t* codes, int n, int replacement_column) {
        codes_ = codes;
        n_ = n;
        replacement_column_ = replacement_column;
        for (int i = 0; i < n_;) {
            int next = step(i);
            if (next < 0) return false;
            i = next;
        }
        return true;
    }

    // A word that reaches the end of the line meets no character that would end it, so the caller
    // must close it here.
    bool finish_line(int column) { return end_word(column); }

private:
    int column(int i) const { return replacement_column_ >= 0 ? replacement_column_ : i; }
    void mark(int from, int to, uint8_t value) {
        if (replacement_column_ >= 0) return;
        for (int i = from; i < to; ++i) line_attributes[i] = value;
    }
    uint16_t word_code(unsigned code) const {
        if (buf_utf8mode() || !tex_linetables.wordmapping) return static_cast<uint16_t>(code);
        return tex_linetables.wordmapping[code & 0xFF];
    }
    // Does nothing inside a word, so letters, accents and shortcut replacements that touch build a
    // single word with the first one's start column.
    void begin_word(int i) {
        if (!in_word_) {
            in_word_ = true;
            word_length = 0;
            word_start = column(i);
        }
    }
    // Codes past TEXWORD_MAX are dropped, but the word's columns still cover its full width.
    void append(unsigned code) {
        if (word_length < TEXWORD_MAX) word_codes[word_length++] = static_cast<uint16_t>(code);
    }

    // The word that is being built ends at column end.
    bool end_word(int end) {
        if (!in_word_) return true;
        in_word_ = false;
        word_end = end;
        // With first_ at 5, a search passes over a word ending at column 5 and checks one ending
        // at 6, so it can resume from the end of its last find. Highlighting already checks the
        // word that ends at 5.
        int limit = mode_ > 0 ? first_ + 1 : first_;
        bool correct = word_end < limit || mode_ < 0 || !tex_spellcheck ||
                       tex_spellcheck(word_codes, word_length);
        // Returns before word_length is cleared, which leaves the failing word in place for
        // ParsedWord.
        if (!correct && mode_ > 0) return false;
        if (replacement_column_ < 0) {
            // Only columns that are still plain take the word's attribute, so marks set earlier
            // inside the word survive.
            for (int i = word_start; i < word_end && i < line_count; ++i)
                if (line_attributes[i] == TEXATTR_PLAIN)
                    line_attributes[i] = correct ? TEXATTR_WORD : TEXATTR_MISSPELLED;
        }
        word_length = 0;
        return true;
    }

    int skip_blanks(int i) const {
        while (i < n_ && catcode(codes_[i]) == 10) ++i;
        return i;
    }
    // Gives the index after the control sequence at i: past all the letters, or past one other
    // character. An escape at the very end gives n_.
    int command_end(int i) const {
        int j = i + 1;
        if (j < n_ && is_letter(codes_[j])) {
            while (j < n_ && is_letter(codes_[j])) ++j;
            return j;
        }
        return j < n_ ? j + 1 : j;
    }

    // Handles what stands at i and returns the index to go on from, or -1 when a search has found
    // its target.
    int step(int i) {
        unsigned code = codes_[i];
        int cat = catcode(code);
        switch (cat) {
        case 0:
            return escape(i);
        case 1:
            // An empty group inside a word does not end it: "shelf{}ful" is checked as "shelfful".
            // The two brace columns stay plain and later take the word's attribute.
            if (in_word_ && i + 1 < n_ && catcode(codes_[i + 1]) == 2) return i + 2;
            if (!end_word(column(i))) return -1;
            mark(i, i + 1, 1);
            return i + 1;
        case 11: {
            begin_word(i);
            int j = i;
            while (j < n_ && is_letter(codes_[j])) append(word_code(codes_[j++]));
            return j;
        }
        case 12:
        case 13:
            return other(i, cat);
        case 14:
            if (!end_word(column(i))) return -1;
            // With the comments option, a comment character in column 0 is marked alone and the
            // rest of the line is parsed as ordinary text.
            if (tex_spellparams.comments && i == 0 && replacement_column_ < 0) {
                mark(i, i + 1, TEXATTR_COMMENT);
                return i + 1;
            }
            mark(i, n_, TEXATTR_COMMENT);
            return n_;
        default:
            if (!end_word(column(i))) return -1;
            mark(i, i + 1, static_cast<uint8_t>(cat));
            return i + 1;
        }
    }

    int other(int i, int cat) {
        // Shortcuts are not looked up inside a replacement, so one that contains its own pattern
        // cannot recurse.
        if (replacement_column_ < 0) {
            int next = shortcut(i, cat);
            if (next != 0) return next;
        }
        unsigned code = codes_[i];
        // An apostrophe before a letter stays in the word, as in "don't". A final 's is split off,
        // so "dog's" ends at "dog", while "o'sullivan" stays whole because a letter follows the s.
        if (in_word_ && tex_spellparams.handle_abbrevs && code == '\'' && i + 1 < n_ &&
            is_letter(codes_[i + 1]) &&
            (codes_[i + 1] != 's' || (i + 2 < n_ && is_letter(codes_[i + 2])))) {
            append(buf_utf8mode() ? '\'' : word_code('\''));
            return i + 1;
        }
        if (!end_word(column(i))) return -1;
        mark(i, i + 1, static_cast<uint8_t>(cat));
        return i + 1;
    }

    // The first shortcut pattern that stands at i: its columns get the
    // character's catcode and its replacement is parsed in its place.
    // 0 when none matched, -1 when the search stopped inside it.
    int shortcut(int i, int cat) {
        const PSObject& table = tex_linetables.shortcuts;
        if (PS_typeof(table) != PS_ARRAY && PS_typeof(table) != PS_PACKEDARRAY) return 0;
        // The table is indexed by the first character's code, and each entry holds pattern and
        // replacement strings in turn. The first match wins, so a longer pattern must come before
        // its own prefix.
        if (codes_[i] >= table.length) return 0;
        const PSObject& pairs = table.value.array[codes_[i]];
        if (PS_typeof(pairs) != PS_ARRAY && PS_typeof(pairs) != PS_PACKEDARRAY) return 0;
        for (uint32_t k = 0; k + 1 < pairs.length; k += 2) {
            const PSObject& pattern = pairs.value.array[k];
            const PSObject& replacement = pairs.value.array[k + 1];
            if (PS_typeof(pattern) != PS_STRING || PS_typeof(replacement) != PS_STRING) continue;
            int length = static_cast<int>(pattern.length);
            if (length == 0 || i + length > n_) continue;
            int m = 0;
            while (m < length && static_cast<unsigned char>(pattern.value.string[m]) == codes_[i + m]) ++m;
            if (m < length) continue;
            mark(i, i + length, static_cast<uint8_t>(cat));
            uint16_t text[256];
            int count = 0;
            for (; count < static_cast<int>(replacement.length) && count < 256; ++count)
                text[count] = static_cast<unsigned char>(replacement.value.string[count]);
            // The nested run overwrites codes_, n_ and replacement_column_, and text dies with
            // this call, so all three are put back before returning. in_word_ is left alone, which
            // lets a word continue across the shortcut.
            const uint16_t* saved_codes = codes_;
            int saved_n = n_;
            bool going = run(text, count, i);
            codes_ = saved_codes;
            n_ = saved_n;
            replacement_column_ = -1;
            if (!going) return -1;
            return i + length;
        }
        return 0;
    }

    int escape(int i) {
        int j = command_end(i);
        // Accents are tried before the word is ended, because an accented character belongs to the
        // word around it.
        if (const PSObject* value = tex_linelookup(tex_linetables.accents, codes_ + i, j - i, 16)) {
            int next = accent(i, j, *value);
            if (next != 0) return next;
        }
        if (!end_word(column(i))) return -1;
        return syntax(i, j);
    }

    // An accents-dictionary hit; 0 when it is to be treated as not found.
    int accent(int i, int j, const PSObject& value) {
        // A positive integer is the code of the character the command stands for. It joins the
        // word unmapped, and the blanks after the command are consumed with it.
        if (PS_typeof(value) == PS_INTEGER && value.value.integer > 0) {
            begin_word(i);
            append(static_cast<unsigned>(value.value.integer));
            int end = skip_blanks(j);
            mark(i, end, TEXATTR_KNOWN);
            return end;
        }
        // Zero puts the command's own text into the word, escape included, and leaves the blanks
        // after it alone.
        if (PS_typeof(value) == PS_INTEGER && value.value.integer == 0) {
            begin_word(i);
            for (int k = i; k < j; ++k) append(word_code(codes_[k]));
            return j;
        }
        if (tex_isaccenttable(value) && value.length == 256) {
            int k = skip_blanks(j);
            int letter = 0, end = k;
            if (k < n_ && is_letter(codes_[k])) {
                letter = codes_[k];
                end = k + 1;
            } else if (k < n_ && catcode(codes_[k]) == 0) {
                // The accent may sit on another command, such as \i, if that command's name starts
                // with a letter and its own entry is an integer.
                int e = command_end(k);
                const PSObject* inner = tex_linelookup(tex_linetables.accents, codes_ + k, e - k, 16);
                if (e > k + 1 && is_letter(codes_[k + 1]) && inner && PS_typeof(*inner) == PS_INTEGER) {
                    letter = inner->value.integer;
                    end = skip_blanks(e);
                }
            }
            // Nothing has been changed yet, so escape can still end the word and try the syntax
            // table.
            if (letter <= 0 || letter >= 256) return 0;
            begin_word(i);
            unsigned entry = tex_accententry(value, static_cast<unsigned>(letter));
            if (entry != 0) {
                append(entry);
            } else {
                // The table has no character for this letter, so the source text from the accent
                // through the letter goes into the word.
                for (int m = i; m < end; ++m) append(word_code(codes_[m]));
            }
            return end;
        }
        if (tex_isaccenttable(value)) PS_Message("WARNING: invalid entry size in Accents dictionary", nullptr);
        int end = skip_blanks(j);
        // Any other value lets the command pass without ending the word. Inside a word its columns
        // stay unmarked here and are painted with the word.
        if (!in_word_) mark(i, j, TEXATTR_KNOWN);
        return end;
    }

    // Marks the bracketed or braced argument at or after blanks from i.
    int skip_argument(int i, unsigned open, unsigned close) {
        int k = i;
        while (k < n_ && codes_[k] == ' ') ++k;
        // Returning i itself, not the index after the blanks, tells the caller that no argument
        // was there; syntax compares against it.
        if (k >= n_ || codes_[k] != open) return i;
        mark(k, k + 1, static_cast<uint8_t>(catcode(open)));
        // The first closing character ends the argument, with no nesting. If there is none, the
        // argument runs to the end of the line.
        int m = k + 1;
        while (m < n_ && codes_[m] != close) ++m;
        mark(k + 1, m, TEXATTR_ARGUMENT);
        if (m < n_) {
            mark(m, m + 1, static_cast<uint8_t>(catcode(close)));
            ++m;
        }
        return m;
    }

    int syntax(int i, int j) {
        const PSObject* value = tex_linelookup(tex_linetables.syntax, codes_ + i, j - i, 128);
        if (!value) {
            // A command without a syntax entry is looked up by its name without the escape, and
            // this affects only its mark.
            bool known = Hilight_Lookup(codes_ + i + 1, j - i - 1) != 0;
            mark(i, j, known ? TEXATTR_KNOWN : 0);
            return j;
        }
        mark(i, j, TEXATTR_KNOWN);
        int end = j;
        while (value) {
            bool brackets = tex_isname(*value, "Skip_Brackets") || tex_isname(*value, "Skip_Brackets_and_Braces");
            bool braces = tex_isname(*value, "Skip_Braces") || tex_isname(*value, "Skip_Brackets_and_Braces");
            bool environment = tex_isname(*value, "*Environment*");
            if (!brackets && !braces && !environment) {
                if (mode_ > 0 && PS_typeof(*value) == PS_NAME && column(end) >= first_ + 1) {
                    // A length of 0 tells the caller that the search stopped at a command and not
                    // at a word; the columns cover the command with its skipped arguments.
                    word_length = 0;
                    word_start = column(i);
                    word_end = column(end);
                    return -1;
                }
                return end;
            }
            if (brackets) end = skip_argument(end, '[', ']');
            if (braces || environment) {
                int after = skip_argument(end, '{', '}');
                // Without an argument the lookup text would not grow, and the same value would be
                // found forever.
                if (environment && after == end) return end;
                end = after;
            }
            if (!environment) return end;
            // The environment's name is part of the command text now, so
            // \begin{tabular} can have a value of its own.
            value = tex_linelookup(tex_linetables.syntax, codes_ + i, end - i, 128);
            // For \begin{tabular}, the first lookup covers 6 codes and the second all 15. A
            // missing second entry ends the loop.
            j = end;
        }
        return end;
    }

    int first_;
    int mode_;
    const uint16_t* codes_ = nullptr;
    int n_ = 0;
    // Stays at -1 while the line itself is parsed; otherwise it holds the column where the
    // shortcut's pattern starts.
    int replacement_column_ = -1;
    bool in_word_ = false;
};

}  // namespace

// Gives null when a buffer cannot be allocated. The attributes belong to this module and hold
// until the next line is prepared.
const uint8_t* Line_Prepare(const char* bytes, int length) {
    if (!ensure_buffers()) return nullptr;
    load_codes(bytes, length);
    std::memset(line_attributes, TEXATTR_PLAIN, line_count);
    return line_attributes;
}

const uint8_t* Parse_TeXLine(const char* bytes, int length, int first, int mode) {
    if (!Line_Prepare(bytes, length)) return nullptr;
    // Any mode that is not a search is replaced by the highlighting setting, so the caller's 0 or
    // negative value makes no difference.
    if (mode <= 0) mode = tex_spellparams.highlighting ? 0 : -1;
    word_length = 0;
    LineParser parser(first, mode);
    // Null here means that a search stopped, and ParsedWord then tells where. A failed allocation
    // also gives null, but leaves the earlier word data unchanged.
    if (!parser.run(line_codes, line_count, -1)) return nullptr;
    if (!parser.finish_line(line_count)) return nullptr;
    return line_attributes;
}

// Before the first successful Line_Prepare the count is 0.
const uint16_t* tex_linecodes(int* count) {
    *count = line_count;
    return line_codes;
}

// The codes are not copied, so the next parse overwrites them. After a parse that ran to the end
// the length is 0.
TeXParsedWord ParsedWord() { return TeXParsedWord{word_codes, word_length, word_start, word_end}; }
