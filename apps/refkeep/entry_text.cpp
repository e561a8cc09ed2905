/*
 * Rebuilds the text of a changed entry from the text it was loaded with, so that untouched parts
 * keep their bytes. EntryOverItsText has cut_entry split the loaded text; that walks the fields
 * with field_end and hands each piece to cut_field. The pieces are then paired by position with
 * the fields recorded at load, and the result is put together in the order of the edited entry's
 * fields. A piece that cannot be accounted for ends the attempt, and the caller gets an empty
 * string.
 */
#include "apps/refkeep/entry_text.h"

#include <strings.h>

#include <cctype>
#include <vector>

#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/name_tables.h"

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One field as written: "\n   title = {T}" (the blanks before the name
// belong to it, the comma after it does not).
struct FieldText {
    std::string text;
    std::string name;
    size_t value_from = 0, value_to = 0;  // the value within text
};

// An entry's text cut into its head ("@type{key,"), its fields and its
// tail (a trailing comma, the blanks and the closing delimiter).
struct EntryParts {
    // Offsets count from the start of the entry's text. The head is a prefix of that text, so they
    // hold inside the head too.
    size_t type_from = 0, type_to = 0, key_from = 0, key_to = 0;
    std::string head;
    std::vector<FieldText> fields;
    std::string tail;
};

// Where the field that begins at `from` ends: at the next comma outside
// braces and quotes, or at the closing delimiter (the last character).
size_t field_end(const std::string& text, size_t from)
{
    int braces = 0;
    bool quoted = false;
    // The text must not be empty, or the subtraction wraps around; cut_entry calls this only after
    // it has found a comma.
    const size_t last = text.size() - 1;
    for (size_t i = from; i < last; ++i) {
        const char c = text[i];
        // Quotes count only outside braces: in `a = {x, "y}, b = 1}` the first comma is at depth 1
        // and the lone quote is skipped, so the field ends at the comma after `y}`.
        if (c == '{') ++braces;
        else if (c == '}' && braces > 0) --braces;
        else if (c == '"' && braces == 0) quoted = !quoted;
        else if (c == ',' && braces == 0 && !quoted) return i;
    }
    return last;
}

bool cut_field(const std::string& text, FieldText& field)
{
    size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    const size_t name_from = i;
    while (i < text.size() && !blank(text[i]) && text[i] != '=') ++i;
    field.name = text.substr(name_from, i - name_from);
    while (i < text.size() && blank(text[i])) ++i;
    if (field.name.empty() || i == text.size() || text[i] != '=') return false;
    ++i;
    while (i < text.size() && blank(text[i])) ++i;
    // Blanks after the value stay in the field's text but outside the value's range, so replacing
    // the value keeps them.
    size_t end = text.size();
    while (end > i && blank(text[end - 1])) --end;
    if (end == i) return false;
    field.text = text;
    field.value_from = i;
    field.value_to = end;
    return true;
}

bool cut_entry(const std::string& text, EntryParts& parts)
{
    const char close = text.empty() ? 0 : text.back();
    size_t i = 1;
    while (i < text.size() && blank(text[i])) ++i;
    parts.type_from = i;
    while (i < text.size() && !blank(text[i]) && text[i] != '{' && text[i] != '(') ++i;
    parts.type_to = i;
    while (i < text.size() && blank(text[i])) ++i;
    // The opening delimiter has to pair with the very last character, so a text with anything
    // after its closing delimiter, even a blank, is refused.
    if (i == text.size() || !((text[i] == '{' && close == '}') || (text[i] == '(' && close == ')'))) return false;
    ++i;
    while (i < text.size() && blank(text[i])) ++i;
    parts.key_from = i;
    const size_t comma = text.find(',', i);
    // An entry with no comma at all, such as `@misc{key}`, cannot be cut.
    if (comma == std::string::npos) return false;
    size_t key_to = comma;
    while (key_to > i && blank(text[key_to - 1])) --key_to;
    parts.key_to = key_to;
    parts.head = text.substr(0, comma + 1);
    size_t from = comma + 1, tail_from = from;
    while (true) {
        const size_t end = field_end(text, from);
        const std::string piece = text.substr(from, end - from);
        const bool last = end == text.size() - 1;
        // A blank last piece means a trailing comma. For `@a{k, t = {x},}` tail_from still points
        // at the end of field t, so the tail becomes `,}` and the comma survives.
        if (last && piece.find_first_not_of(" \t\r\n\f\v") == std::string::npos) break;
        FieldText field;
        if (!cut_field(piece, field)) return false;
        parts.fields.push_back(field);
        tail_from = end;
        if (last) break;
        from = end + 1;
    }
    parts.tail = text.substr(tail_from);
    return true;
}

std::string written_value(const std::string& value)
{
    std::string out;
    WriteValue(value, out);
    return out;
}

}  // namespace

std::string EntryOverItsText(const BibSourcePiece& piece, const BibEntry& entry)
{
    const BibEntryAtLoad& at_load = piece.entry_at_load;
    EntryParts parts;
    if (!cut_entry(piece.text, parts) || parts.fields.size() != at_load.fields.size()) return "";
    for (size_t i = 0; i < parts.fields.size(); ++i)
        if (strcasecmp(parts.fields[i].name.c_str(), FieldName(at_load.fields[i].first).c_str()) != 0) return "";

    std::string out = parts.head;
    // The key goes first because it lies behind the type word: a new type of another length would
    // shift key_from and key_to, while a new key leaves the type's offsets valid.
    if (entry.key != at_load.key) out.replace(parts.key_from, parts.key_to - parts.key_from, entry.key);
    if (entry.type != at_load.type) out.replace(parts.type_from, parts.type_to - parts.type_from, TypeName(entry.type));

    std::vector<bool> taken(parts.fields.size(), false);
    // The search finds a non-blank in every cut field, since cut_field refuses one without a name.
    const std::string indent =
        parts.fields.empty() ? "\n\t"
                             : parts.fields.back().text.substr(
                                   0, parts.fields.back().text.find_first_not_of(" \t\r\n\f\v"));
    bool first = true;
    for (const BibField& field : entry.fields) {
        // Takes the first loaded field of that name not used yet, so repeated names pair up in
        // their order and no loaded text is written twice.
        size_t j = 0;
        while (j < parts.fields.size() && (taken[j] || at_load.fields[j].first != field.name)) ++j;
        std::string text;
        if (j == parts.fields.size()) {
            text = indent + FieldName(field.name) + " = " + written_value(field.value);
        } else {
            taken[j] = true;
            const FieldText& own = parts.fields[j];
            text = own.text;
            if (field.value != at_load.fields[j].second)
                text.replace(own.value_from, own.value_to - own.value_from, written_value(field.value));
        }
        // Field texts carry no separating comma of their own. The head already ends with one, so
        // the first field gets none.
        out += (first ? "" : ",") + text;
        first = false;
    }
    // Without fields a trailing comma would follow the key's comma.
    std::string tail = parts.tail;
    if (first && !tail.empty() && tail[0] == ',') tail.erase(0, 1);
    return out + tail;
}
