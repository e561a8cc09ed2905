/*
 * Cuts a file's text into consecutive spans that, joined again, give back every byte.
 * SplitBibSource goes from '@' to '@', checks for a type word and an opening delimiter, lets
 * item_end find the close and turns what lies between items into kText spans. EntryAtLoad and
 * RecordSnapshot copy record contents, so that later contents can be compared with those at load.
 */
#include "apps/refkeep/bib_source.h"

#include "apps/refkeep/bib_records.h"

#include <strings.h>

#include <cctype>
#include <string>

namespace {

BibItemKind kind_of(const std::string& word)
{
    if (strcasecmp(word.c_str(), "string") == 0) return BibItemKind::kStrings;
    if (strcasecmp(word.c_str(), "preamble") == 0) return BibItemKind::kPreamble;
    if (strcasecmp(word.c_str(), "comment") == 0) return BibItemKind::kComments;
    return BibItemKind::kEntry;
}

// Characters of an entry type word: BibTeX's identifiers, which exclude
// white space and the characters that delimit items and values.
bool type_char(unsigned char c)
{
    // The argument is unsigned, so bytes from 0x80 up, such as those of UTF-8 letters, pass the
    // first test.
    return c > ' ' && c != '{' && c != '}' && c != '(' && c != ')' && c != ',' && c != '=' &&
           c != '"' && c != '#' && c != '%' && c != '\'' && c != '@' && c != 0x7F;
}

// Where the item whose opening delimiter is at `open` ends (one past its
// closing delimiter), or the end of the text.
size_t item_end(const std::string& text, size_t open)
{
    const bool parenthesised = text[open] == '(';
    // The opening '{' is already the first level; a '(' item starts at 0 and closes only at that
    // level.
    int braces = parenthesised ? 0 : 1;
    bool quoted = false;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            ++braces;
        } else if (c == '}') {
            if (braces > 0) --braces;
            if (!parenthesised && braces == 0) return i + 1;
        } else if (parenthesised && braces == 0) {
            // Quotes count only outside braces: in (a = "x)y") the first ')' is passed over and
            // the last one ends the item.
            if (c == '"') quoted = !quoted;
            else if (c == ')' && !quoted) return i + 1;
        }
    }
    return text.size();
}

int lines_in(const std::string& text, size_t from, size_t to)
{
    int lines = 0;
    for (size_t i = from; i < to; ++i)
        if (text[i] == '\n') ++lines;
    return lines;
}

}  // namespace

std::vector<BibSourceSpan> SplitBibSource(const std::string& text)
{
    std::vector<BibSourceSpan> spans;
    size_t gap_start = 0;
    int line = 1;
    auto close_gap = [&](size_t at) {
        if (at > gap_start) spans.push_back({BibItemKind::kText, text.substr(gap_start, at - gap_start), line});
        line += lines_in(text, gap_start, at);
    };
    size_t at = 0;
    while ((at = text.find('@', at)) != std::string::npos) {
        size_t i = at + 1;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const size_t word_start = i;
        while (i < text.size() && type_char(static_cast<unsigned char>(text[i]))) ++i;
        const std::string word = text.substr(word_start, i - word_start);
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (word.empty() || i >= text.size() || (text[i] != '{' && text[i] != '(')) {
            ++at;  // text, not an item
            continue;
        }
        close_gap(at);
        const size_t end = item_end(text, i);
        spans.push_back({kind_of(word), text.substr(at, end - at), line});
        line += lines_in(text, at, end);
        // The search resumes after the item, so an '@' inside a value starts no item of its own.
        gap_start = at = end;
    }
    close_gap(text.size());
    return spans;
}

BibEntryAtLoad EntryAtLoad(const BibEntry& entry)
{
    BibEntryAtLoad at_load{entry.type, entry.key, {}};
    for (const BibField& field : entry.fields) at_load.fields.emplace_back(field.name, field.value);
    return at_load;
}

bool SameAsAtLoad(const BibEntry& entry, const BibEntryAtLoad& at_load)
{
    if (entry.type != at_load.type || entry.key != at_load.key || entry.fields.size() != at_load.fields.size())
        return false;
    // Fields are compared by position, so the same fields in another order count as a change.
    for (size_t i = 0; i < entry.fields.size(); ++i)
        if (entry.fields[i].name != at_load.fields[i].first || entry.fields[i].value != at_load.fields[i].second)
            return false;
    return true;
}

// The NUL keeps the boundary: "ab" with "c" and "a" with "bc" give different texts.
std::string RecordSnapshot(const BibString& string) { return string.name + '\0' + string.value; }

std::string RecordSnapshot(const BibComment& comment) { return comment.text; }
