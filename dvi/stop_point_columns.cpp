#include "dvi/stop_point_columns.h"

#include <cctype>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>

namespace {

// How far after the cursor a word is looked for, and how close the next
// words must follow a candidate.
constexpr size_t SEARCH_WINDOW = 20000;
constexpr size_t FOLLOW_GAP = 160;
// A place that only some of the next words confirm is taken only this
// close to the cursor.
constexpr size_t UNCONFIRMED_REACH = 240;
// A place that none of them confirms only right after the cursor (the
// words after it are not in the source, as a logo's letters).
constexpr size_t NEXT_TO_CURSOR = 24;
constexpr int LOOKAHEAD_WORDS = 2;
// How far from the file's start, and back from the cursor, text typeset
// away from where it was given is looked for: each word a page shows
// that the source does not spell (a page number, a logo) is looked for
// there, which must not cost as much as the document is long.
constexpr size_t AWAY_REACH = 20000;

// One typeset word: its records and what they spell.
struct TypesetWord {
    std::vector<int> records;         // character records, in order
    std::vector<int> markers;         // end markers inside and after the word
    std::string key;                  // the letters and digits to find
    std::vector<int> key_record;      // for each key byte, the record it came from
    std::vector<bool> key_gap;        // a typeset sign stands before the key byte
    uint32_t info_special = 0;
    uint32_t file_special = 0;
    int line = 0;
};

bool is_word_byte(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

// Where key matches at p: the source offset of each key byte. Between key
// bytes only discretionary hyphens, italic corrections and braces may
// stand, and in a formula blanks too, which TeX ignores there ("m c" is
// typeset "mc"); the match must be a whole word.
bool match_at(const SourceText& source, size_t p, const TypesetWord& word, std::vector<size_t>* at)
{
    const std::string& text = source.text;
    const std::string& key = word.key;
    at->clear();
    if (p > 0 && is_word_byte(static_cast<unsigned char>(key[0]))
        && is_word_byte(static_cast<unsigned char>(text[p - 1])) && text[p - 1] != '\\')
        return false;
    size_t q = p;
    for (size_t k = 0; k < key.size(); ++k) {
        if (k > 0) {
            for (;;) {
                if (q + 1 < text.size() && text[q] == '\\' && (text[q + 1] == '-' || text[q + 1] == '/'))
                    q += 2;
                else if (q < text.size() && (text[q] == '{' || text[q] == '}'))
                    ++q;
                else if (q < text.size() && std::isspace(static_cast<unsigned char>(text[q])) &&
                         In_Math_Span(source.math, q))
                    ++q;
                else
                    break;
            }
            // Signs the page shows between letters (an apostrophe, a
            // hyphen) stand there in the source too, typed as one or more
            // characters.
            for (int signs = 0; word.key_gap[k] && signs < 3 && q < text.size() && text[q] != key[k]
                 && std::ispunct(static_cast<unsigned char>(text[q]));
                 ++signs)
                ++q;
        }
        if (q >= text.size() || text[q] != key[k])
            return false;
        at->push_back(q++);
    }
    if (is_word_byte(static_cast<unsigned char>(key.back())) && q < text.size()
        && is_word_byte(static_cast<unsigned char>(text[q])))
        return false;
    return true;
}

// The first place at or after `from` (and before `limit`) where the word
// matches.
bool find_word(const SourceText& source, const TypesetWord& word, size_t from, size_t limit,
               std::vector<size_t>* at)
{
    if (word.key.empty())
        return false;
    limit = std::min(limit, source.text.size());
    const char* text = source.text.data();
    for (size_t p = from; p < limit; ++p) {
        // The key's first byte, looked for only up to the limit.
        const void* first = std::memchr(text + p, word.key[0], limit - p);
        if (!first)
            return false;
        p = static_cast<size_t>(static_cast<const char*>(first) - text);
        if (match_at(source, p, word, at))
            return true;
    }
    return false;
}

// How many of the words after `index` (up to LOOKAHEAD_WORDS, of the
// same file) follow the match that ends at `end` closely, in order (a
// word the source does not spell is passed over); *possible receives how
// many there are to follow.
int followers(const SourceText& source, const std::vector<TypesetWord>& words, size_t index, size_t end,
              int* possible)
{
    std::vector<size_t> at;
    int found = 0;
    *possible = 0;
    for (size_t next = index + 1; next < words.size() && next <= index + LOOKAHEAD_WORDS; ++next) {
        if (words[next].file_special != words[index].file_special)
            break;
        if (words[next].key.empty())
            continue;
        ++*possible;
        if (find_word(source, words[next], end, end + FOLLOW_GAP, &at)) {
            ++found;
            end = at.back() + 1;
        }
    }
    return found;
}

// The first place in [from, limit) where the word matches and all the
// next words (at least one) follow closely.
std::vector<size_t> find_confirmed(const SourceText& source, const std::vector<TypesetWord>& words, size_t index,
                                   size_t from, size_t limit)
{
    std::vector<size_t> at;
    for (size_t from_here = from; find_word(source, words[index], from_here, limit, &at); from_here = at.front() + 1) {
        int possible = 0;
        if (followers(source, words, index, at.back() + 1, &possible) == possible && possible > 0)
            return at;
    }
    return {};
}

std::vector<TypesetWord> collect_words(const StopPointList& list, int from)
{
    std::vector<TypesetWord> words;
    TypesetWord word;
    bool sign_before = false;
    auto flush = [&] {
        if (!word.records.empty())
            words.push_back(std::move(word));
        word = TypesetWord{};
        sign_before = false;
    };
    for (int i = from; i < list.count; ++i) {
        const StopPoint& p = list.points[static_cast<size_t>(i)];
        const bool unresolved = Stop_Has_Source(p) && p.column == 0;
        if (p.code == STOP_RUN_END) {
            if (word.records.empty())
                continue;
            word.markers.push_back(i);
            // A word hyphenated at the line's end goes on after the marker.
            const StopPoint& last = list.points[static_cast<size_t>(word.records.back())];
            const StopPoint* next = i + 1 < list.count ? &list.points[static_cast<size_t>(i) + 1] : nullptr;
            if (last.code == '-' && next && Stop_Is_Char(*next) && next->y != last.y
                && next->file_special == word.file_special && !word.key.empty()) {
                sign_before = false;
                continue;
            }
            flush();
            continue;
        }
        if (!unresolved || p.code == STOP_BOX_ENTRY) {
            flush();
            continue;
        }
        if (!word.records.empty() && p.file_special != word.file_special)
            flush();
        if (word.records.empty()) {
            word.info_special = Stop_Info_Offset(p);
            word.file_special = p.file_special;
            word.line = p.line;
        }
        word.records.push_back(i);
        const char* spelled = Stop_Code_Text(p.code);
        const bool letters = *spelled && is_word_byte(static_cast<unsigned char>(spelled[0]));
        if (!letters) {
            sign_before = !word.key.empty();
            continue;
        }
        for (const char* c = spelled; *c; ++c) {
            word.key.push_back(*c);
            word.key_record.push_back(i);
            word.key_gap.push_back(sign_before && c == spelled);
        }
        sign_before = false;
    }
    flush();
    return words;
}

// Puts a stop point at an offset of its source: the line and column there,
// found rather than guessed, and the formula's mark where the offset lies
// in one (a sign of "$x+y$", or the place between two of its glyphs): the
// caret standing there tells the toolbars so.
void place_at(StopPoint& p, const SourceText& source, size_t offset, size_t* line_index)
{
    source.position_after(offset, line_index, &p.line, &p.column);
    p.column_guessed = false;
    if (In_Math_Span(source.math, offset))
        p.flags |= STOP_MATH;
}

void place_word(StopPointList* list, const TypesetWord& word, const SourceText& source,
                const std::vector<size_t>& at)
{
    int line = 0, column = 0;
    source.position(at.front(), &line, &column);
    size_t line_index = static_cast<size_t>(line) - 1;  // the line of the word's first letter
    size_t k = 0;  // the first key byte not before the record
    // Where the source text of the records so far ends: a sign after
    // letters stands there when the source spells it (the period of
    // "it."); a sign the source does not spell (a hyphen TeX put at the
    // line's end) takes that place and reaches no further.
    size_t reached = at.front();
    std::vector<size_t> ends(word.records.size());
    for (size_t r = 0; r < word.records.size(); ++r) {
        const int record = word.records[r];
        while (k < word.key_record.size() && word.key_record[k] < record)
            ++k;
        StopPoint& p = list->points[static_cast<size_t>(record)];
        size_t offset = reached;
        if (k < word.key_record.size() && word.key_record[k] == record) {
            offset = at[k];
            size_t last = k;
            while (last + 1 < word.key_record.size() && word.key_record[last + 1] == record)
                ++last;
            reached = at[last] + 1;
        } else {
            const char* spelled = Stop_Code_Text(p.code);
            const size_t length = std::strlen(spelled);
            if (length > 0 && source.text.compare(offset, length, spelled) == 0)
                reached = offset + length;
        }
        ends[r] = reached;
        place_at(p, source, offset, &line_index);
    }
    // Each end marker: just after the source text of the record before it.
    size_t before = 0;
    for (int marker : word.markers) {
        while (before + 1 < word.records.size() && word.records[before + 1] < marker)
            ++before;
        place_at(list->points[static_cast<size_t>(marker)], source, ends[before], &line_index);
    }
}

void place_unfound(StopPointList* list, const TypesetWord& word, const SourceText& source, size_t cursor)
{
    int line = 0, column = 0;
    source.position(cursor, &line, &column);
    // In a formula where the words before reached into one, or, before
    // any word of its special's line was found, where that line starts in
    // one (a displayed formula whose letters the source spells apart, "m
    // c" typeset as "mc"): a click there brings the math toolbar.
    const size_t special_line = source.start_of(word.line);
    const bool math = In_Math_Span(source.math, cursor) ||
                      (cursor < special_line && In_Math_Span(source.math, special_line));
    for (const std::vector<int>* records : {&word.records, &word.markers})
        for (int record : *records) {
            StopPoint& p = list->points[static_cast<size_t>(record)];
            p.line = line;
            p.column = column;
            p.column_guessed = true;
            if (math)
                p.flags |= STOP_MATH;
        }
}

// What a word of signs alone spells ("." after a reference, ")" after a
// formula); "" when it holds letters or a sign without a plain spelling.
std::string signs_of(const StopPointList& list, const TypesetWord& word)
{
    std::string signs;
    for (int record : word.records) {
        const char* spelled = Stop_Code_Text(list.points[static_cast<size_t>(record)].code);
        if (!*spelled)
            return "";
        signs += spelled;
    }
    return word.key.empty() ? signs : "";
}

// Where each word was found: [first, end) of the source text, or none.
struct FoundSpan {
    const SourceText* source = nullptr;
    size_t first = 0, end = 0;
};

// Where a word of signs alone stands in the source: once, and only once,
// between the words found before and after it of its file (the "." of
// "\ref{x} ." after the reference); with no word found after it (the
// paragraph's or the page's last), right after the blanks that follow
// the word found just before it (the "." of "refined ."). npos elsewhere;
// *source receives the source it stands in.
size_t signs_place(const std::vector<TypesetWord>& words, const std::vector<FoundSpan>& found, size_t i,
                   const std::string& signs, const SourceText** source)
{
    size_t before = i, after = i + 1;
    while (before > 0 && !found[before - 1].source && words[before - 1].file_special == words[i].file_special)
        --before;
    while (after < words.size() && !found[after].source && words[after].file_special == words[i].file_special)
        ++after;
    if (before == 0 || words[before - 1].file_special != words[i].file_special)
        return std::string::npos;
    *source = found[before - 1].source;
    const std::string& text = (*source)->text;
    const size_t from = found[before - 1].end;
    if (after == words.size() || words[after].file_special != words[i].file_special) {
        if (before != i)
            return std::string::npos;
        size_t at = from;
        while (at < text.size() && Is_Gap_Blank(text[at]))
            ++at;
        return text.compare(at, signs.size(), signs) == 0 ? at : std::string::npos;
    }
    if (found[before - 1].source != found[after].source)
        return std::string::npos;
    const size_t to = found[after].first;
    const size_t at = text.find(signs, from);
    if (at == std::string::npos || at + signs.size() > to || text.find(signs, at + 1) < to)
        return std::string::npos;
    return at;
}

// A word of signs alone has no letters to be found by: it is placed where
// signs_place finds it; elsewhere it keeps its guessed place.
void place_signs(StopPointList* list, const std::vector<TypesetWord>& words, std::vector<FoundSpan>& found)
{
    for (size_t i = 0; i < words.size(); ++i) {
        if (found[i].source)
            continue;
        const std::string signs = signs_of(*list, words[i]);
        if (signs.empty())
            continue;
        const SourceText* in = nullptr;
        const size_t at = signs_place(words, found, i, signs, &in);
        if (at == std::string::npos)
            continue;
        const SourceText& source = *in;
        size_t offset = at, line_index = 0;
        int line = 0, column = 0;
        source.position(at, &line, &column);
        line_index = static_cast<size_t>(line) - 1;
        for (int record : words[i].records) {
            StopPoint& p = list->points[static_cast<size_t>(record)];
            place_at(p, source, offset, &line_index);
            offset += std::strlen(Stop_Code_Text(p.code));
        }
        for (int marker : words[i].markers)
            place_at(list->points[static_cast<size_t>(marker)], source, offset, &line_index);
        found[i] = FoundSpan{&source, at, offset};
    }
}

// A word the source does not spell, right between two words found in one
// source, is what a command typeset there (the number of
// "Figure~\ref{x}."): its characters stand at the command, after the
// blanks that follow the word before, so that the caret stops between
// that blank and the number as a word processor's user expects; signs
// typeset after it stand where the source spells them once before the
// next word (the period), and the end marker after it at the blanks
// before the next word. Only the places are found here: what may be
// deleted there is decided by what the source spells.
void place_command_output(StopPointList* list, const std::vector<TypesetWord>& words,
                          const std::vector<FoundSpan>& found)
{
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        const TypesetWord& word = words[i];
        if (found[i].source || word.key.empty() || !found[i - 1].source || found[i - 1].source != found[i + 1].source
            || words[i - 1].file_special != word.file_special || words[i + 1].file_special != word.file_special)
            continue;
        const SourceText& source = *found[i - 1].source;
        const std::string& text = source.text;
        const size_t to = found[i + 1].first;
        size_t command = found[i - 1].end;
        while (command < to && Is_Gap_Blank(text[command]))
            ++command;
        if (command >= to || text[command] != '\\')
            continue;
        // The signs after the command's text: records spelled by signs
        // alone, at the word's end.
        size_t head = word.records.size();
        std::string signs;
        for (; head > 0; --head) {
            const char* spelled = Stop_Code_Text(list->points[static_cast<size_t>(word.records[head - 1])].code);
            if (!*spelled || is_word_byte(static_cast<unsigned char>(spelled[0])))
                break;
            signs.insert(0, spelled);
        }
        if (head == 0)
            continue;
        size_t signs_at = command + 1;
        if (!signs.empty()) {
            signs_at = text.find(signs, command + 1);
            if (signs_at == std::string::npos || signs_at + signs.size() > to
                || text.find(signs, signs_at + 1) < to)
                continue;
        }
        size_t line_index = 0;
        int line = 0, column = 0;
        source.position(command, &line, &column);
        line_index = static_cast<size_t>(line) - 1;
        for (size_t r = 0; r < head; ++r)
            place_at(list->points[static_cast<size_t>(word.records[r])], source, command, &line_index);
        size_t offset = signs_at;
        for (size_t r = head; r < word.records.size(); ++r) {
            StopPoint& p = list->points[static_cast<size_t>(word.records[r])];
            place_at(p, source, offset, &line_index);
            offset += std::strlen(Stop_Code_Text(p.code));
        }
        size_t blanks = to;
        while (blanks > offset && Is_Gap_Blank(text[blanks - 1]))
            --blanks;
        if (blanks == to)
            continue;
        for (int marker : word.markers)
            place_at(list->points[static_cast<size_t>(marker)], source, blanks, &line_index);
    }
}

}  // namespace

const char* Stop_Code_Text(uint16_t code)
{
    static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    static char single[128][2];
    if (code >= 11 && code <= 15)
        return ligatures[code - 11];
    switch (code) {
    case '"': return "''";
    case '\\': return "``";
    case '{': return "--";
    case '|': return "---";
    case '<':
    case '>':
    case '_':
    case '^':
    case '}':
    case '~': return "";
    default: break;
    }
    if (code < 33 || code > 126)
        return "";
    single[code][0] = static_cast<char>(code);
    single[code][1] = '\0';
    return single[code];
}

void Resolve_Stop_Columns(StopPointList* list, int from, const SourceTextLookup& lookup)
{
    std::vector<TypesetWord> words = collect_words(*list, from);
    std::vector<FoundSpan> found(words.size());
    std::map<uint32_t, size_t> cursors;  // per file special
    uint32_t block = 0;
    std::vector<size_t> at;
    for (size_t i = 0; i < words.size(); ++i) {
        const TypesetWord& word = words[i];
        const SourceText* source = lookup(Stop_File_Name(*list, word.file_special));
        if (!source)
            continue;
        size_t& cursor = cursors[word.file_special];
        if (word.info_special != block) {
            // A new special: the search starts at its line, unless the
            // words before already reached into that line.
            block = word.info_special;
            int line = 0, column = 0;
            source->position(cursor, &line, &column);
            // From the line before: a special written as the paragraph's
            // first line was read may name the line after it.
            if (line != word.line)
                cursor = source->start_of(word.line - 1);
        }
        // The first place that all the next words follow; else the one
        // near the cursor that most of them follow.
        std::vector<size_t> best;
        int best_followers = -1;
        for (size_t from_here = cursor; find_word(*source, word, from_here, cursor + SEARCH_WINDOW, &at);
             from_here = at.front() + 1) {
            int possible = 0;
            const int found = followers(*source, words, i, at.back() + 1, &possible);
            if (found == possible) {
                best = at;
                break;
            }
            const size_t reach = found > 0 ? UNCONFIRMED_REACH : NEXT_TO_CURSOR;
            if (found > best_followers && at.front() < cursor + reach) {
                best_followers = found;
                best = at;
            }
        }
        if (best.empty()) {
            // Text that a command typesets away from where it was given,
            // when all the next words confirm it: a title from the
            // preamble, at the file's start; else a little before.
            best = find_confirmed(*source, words, i, 0, std::min(cursor, AWAY_REACH));
            if (best.empty() && cursor > AWAY_REACH)
                best = find_confirmed(*source, words, i, std::max(AWAY_REACH, cursor - AWAY_REACH), cursor);
        }
        if (best.empty()) {
            // Not in the source as typeset (a logo, a generated title): the
            // place the words before it reached.
            place_unfound(list, word, *source, cursor);
            continue;
        }
        place_word(list, word, *source, best);
        cursor = best.back() + 1;
        found[i] = FoundSpan{source, best.front(), cursor};
    }
    place_signs(list, words, found);
    place_command_output(list, words, found);
}
