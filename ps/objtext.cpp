/*
 * Turns interpreter objects into text and gathers what scripts print into lines for the message
 * store. PS_objtext and PS_writeobject each switch on the object's type, the first filling one
 * shared static buffer, the second writing to a stream and recursing into arrays. Printed text
 * runs from PS_printwrite through print_buffer to post_line, which hands it to PS_Message. While
 * that call lasts, print_posting and print_joiner tell PS_printjoin whether the line goes on, so
 * it can put broken pieces together again. The buffers and flags are plain globals, so callers
 * must not overlap.
 */
#include "ps/objtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "platform/message_text.h"

namespace {

// Shared by every PS_objtext result. The formats cap names at 100 or 150 characters so that the
// closing punctuation still fits.
char line_text[160];

// One translation exists at a time, and its stream is recognised by address alone, so one left in
// place would also apply to a later stream at the same address.
struct OutputTranslation {
    PSStream* stream = nullptr;
    void (*start)(int) = nullptr;
    int (*map)(int) = nullptr;
} translation;

char print_buffer[PS_PRINT_WIDTH + 2];
// Bytes held in print_buffer, from 0 to PS_PRINT_WIDTH. The buffer has no terminator, so this
// count travels with it.
int print_fill = 0;
// Set when document content (the safe mode) printed into the line.
bool print_from_content = false;
// While the buffer posts a line: what joins it to the rest of the line the
// script printed (" " or "" when the width broke it, null when it ended).
bool print_posting = false;
const char* print_joiner = nullptr;
// The pieces of a broken line kept by PS_printjoin until its end arrives.
std::string print_pending;

// The name of an operator value from its family's table.
const char* operator_name(uint32_t code) {
    // The high bits select the family and the low byte the row: 0x0203 is row 3 of family 2.
    uint32_t family = code >> 8, index = code & 0xFF;
    if (family >= static_cast<uint32_t>(PS_FamilyCount) || !PS_Families[family].names) return "Unknown";
    const PSOpName* rows = PS_Families[family].names;
    // The table carries no length and ends at a null name, so the rows are walked rather than
    // indexed, which keeps a large index from reading past the end.
    for (uint32_t i = 0; rows[i].name; ++i)
        if (i == index) return rows[i].name;
    return rows[0].name ? rows[0].name : "Unknown";
}

// The systemdict key under which an equal object is stored, or null.
const char* systemdict_key(const PSObject& object) {
    if (!PS_systemdict) return nullptr;
    int i = PS_findvalue(PS_systemdict, object);
    if (i < 0) return nullptr;
    PSKey key = PS_systemdict->entries[i].key;
    // An integer key has no name text to return.
    if (PS_key_is_int(key)) return nullptr;
    return PS_namestring(static_cast<int32_t>(key));
}

// A real as %g, with a point added when the text has none; a value
// without a finite text gives the text "%g".
void format_real(float value, char* out, size_t size) {
    if (!std::isfinite(value)) {
        std::snprintf(out, size, "%%g");
        return;
    }
    std::snprintf(out, size, "%g", static_cast<double>(value));
    // The point tells a whole real from an integer: 3 becomes "3." while 0.5 stays as it is.
    if (!std::strchr(out, '.')) {
        size_t n = std::strlen(out);
        if (n + 1 < size) {
            out[n] = '.';
            out[n + 1] = '\0';
        }
    }
}

// The one-line form of a string: escapes, and "..." after 117 characters.
void string_text(const PSObject& s, char* out, size_t size) {
    std::string text = "(";
    // Counts the characters shown after the opening parenthesis, an escape counting as two.
    size_t produced = 0;
    for (uint32_t i = 0; i < s.length; ++i) {
        // Tested before each character, so 118 plain characters are shown whole and a 119th turns
        // into the dots. At most 119 are produced, which with parentheses and dots makes 124 and
        // fits line_text.
        if (produced > 117) {
            text += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(s.value.string[i]);
        const char* escape = c == 0 ? "\\0" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (escape) {
            text += escape;
            produced += 2;
        } else {
            if (c == '(' || c == ')' || c == '\\') {
                text += '\\';
                ++produced;
            }
            text += static_cast<char>(c);
            ++produced;
        }
    }
    text += ')';
    std::snprintf(out, size, "%s", text.c_str());
}

// Needs terminated text. Names, which come with a length, go to PS_write directly.
int32_t put(PSStream* s, const char* text) {
    return PS_write(s, text, static_cast<int>(std::strlen(text))) == 0 ? 0 : PSE_ioerror;
}

int32_t write_string(const PSObject& string, PSStream* s) {
    bool translate = translation.stream == s && translation.map;
    if (put(s, "(")) return PSE_ioerror;
    // Gets the count of bytes in the string itself; the extra characters of escapes are not in it.
    if (translate && translation.start) translation.start(static_cast<int>(string.length));
    for (uint32_t i = 0; i < string.length; ++i) {
        unsigned char c = static_cast<unsigned char>(string.value.string[i]);
        // A zero byte takes all three octal digits so that a digit after it is not read as part of
        // the escape: zero followed by "7" is written \0007.
        const char* escape = c == 0 ? "\\000" : c == '\n' ? "\\n" : c == '\r' ? "\\r"
                           : c == '(' ? "\\(" : c == ')' ? "\\)" : c == '\\' ? "\\\\" : nullptr;
        if (escape) {
            if (put(s, escape)) return PSE_ioerror;
            continue;
        }
        int byte = translate ? translation.map(c) : c;
        if (PS_putc(s, byte & 0xFF) != 0) return PSE_ioerror;
    }
    // The blank keeps the next token apart. Arrays go without one because their brackets delimit
    // themselves.
    return put(s, ") ");
}

// A line a document printed reaches the terminal or the log the program
// writes to, which would act on its escape sequences: its control bytes
// are shown as escapes instead.
// joiner: " " or "" when the width broke the line, null when it ended.
void post_line(const char* text, int length, const char* joiner) {
    // The copy gives the text the terminator that PS_Message needs.
    std::string line(text, static_cast<size_t>(length));
    if (print_from_content) line = pellix::platform::escape_control_bytes(line);
    // Set only around the PS_Message call, so that PS_printjoin can tell a printed line from every
    // other message.
    print_posting = true;
    print_joiner = joiner;
    PS_Message(": ", line.c_str());
    print_posting = false;
    print_joiner = nullptr;
}

// An empty buffer posts nothing, so two line feeds in a row give no empty message. The content
// mark is cleared with the text it belonged to.
void post_buffer(const char* joiner) {
    if (print_fill > 0) post_line(print_buffer, print_fill, joiner);
    print_fill = 0;
    print_from_content = false;
}

}  // namespace

const char* PS_objtext(const PSObject& o) {
    char* out = line_text;
    const size_t size = sizeof line_text;
    switch (PS_typeof(o)) {
    case PS_NULL:
        std::snprintf(out, size, "null");
        break;
    case PS_BOOLEAN:
        std::snprintf(out, size, "%s", o.value.word ? "true" : "false");
        break;
    case PS_MARK:
        std::snprintf(out, size, "-mark-");
        break;
    case PS_INTEGER:
        std::snprintf(out, size, "%d", o.value.integer);
        break;
    case PS_REAL:
        format_real(o.value.real, out, size);
        break;
    case PS_NAME: {
        size_t n;
        const char* text = PS_nametext(static_cast<int32_t>(o.value.word), &n);
        std::snprintf(out, size, "%s%.*s", PS_isexec(o) ? "" : "/", static_cast<int>(n > 150 ? 150 : n), text);
        break;
    }
    case PS_OPERATOR:
        // Length 0 marks an operator named by its family table; others are named by the systemdict
        // entry that holds an equal object.
        if (o.length == 0) {
            std::snprintf(out, size, ".%.150s.", operator_name(o.value.word));
        } else {
            const char* key = systemdict_key(o);
            std::snprintf(out, size, ".%.150s.", key ? key : "unonymous-operator");
        }
        break;
    case PS_STRING:
        string_text(o, out, size);
        break;
    case PS_SAVE:
        std::snprintf(out, size, "-save:%u-", o.length);
        break;
    case PS_ARRAY:
        // Gives, for example, "[size=3]-l-2" for a literal local array. Only the low four bits of
        // save are shown, since collect in ps/ops_array.cpp puts a save level in the upper four.
        std::snprintf(out, size, PS_isexec(o) ? "{size=%u}-%s-%d" : "[size=%u]-%s-%d", o.length,
                      PS_isglobal(o) ? "g" : "l", o.save & 0x0F);
        break;
    case PS_DICT:
        if (!o.value.dict) {
            std::snprintf(out, size, "-dict:NULL-");
        } else {
            const char* key = systemdict_key(o);
            std::snprintf(out, size, "-%.100s:%d/%d-", key ? key : "dict", o.value.dict->length, o.value.dict->maxlength);
        }
        break;
    case PS_FILE: {
        int index = static_cast<int>(o.value.word);
        // The slot number is checked before the lookup; a bad slot or a missing stream shows as
        // "?" at position 0.
        const PSStream* s = index >= 0 && index < PS_FILE_SLOTS ? PS_fileptr(index) : nullptr;
        std::snprintf(out, size, "-file(%d:%.100s+%d)-", index, s && s->name ? s->name : "?",
                      s ? PS_fileposition(s) : 0);
        break;
    }
    case PS_PACKEDARRAY:
        std::snprintf(out, size, PS_isexec(o) ? "{Size=%u}" : "[Size=%u]", o.length);
        break;
    case PS_EXTENDED:
        std::snprintf(out, size, "-%.150s-", o.value.dict ? PS_namestring(o.value.dict->type_name) : "extended");
        break;
    default:
        // Shows the raw type with its flag bits. Unicode strings have no case above and also end
        // here.
        std::snprintf(out, size, "-%x:%d,%u-", o.type, o.value.integer, o.length);
        break;
    }
    return out;
}

// Output goes straight to the stream, so after an error the part already written stays there.
int32_t PS_writeobject(const PSObject& o, PSStream* s, int depth) {
    char text[64];
    switch (PS_typeof(o)) {
    case PS_NULL:
        return put(s, "null ");
    case PS_MARK:
        return put(s, "mark ");
    case PS_BOOLEAN:
        return put(s, o.value.word ? "true " : "false ");
    case PS_INTEGER:
        std::snprintf(text, sizeof text, "%d ", o.value.integer);
        return put(s, text);
    case PS_REAL:
        if (std::isfinite(o.value.real)) std::snprintf(text, sizeof text, "%g ", static_cast<double>(o.value.real));
        else std::snprintf(text, sizeof text, "%%g ");
        return put(s, text);
    case PS_NAME: {
        size_t n;
        const char* name = PS_nametext(static_cast<int32_t>(o.value.word), &n);
        if (!PS_isexec(o) && put(s, "/")) return PSE_ioerror;
        if (PS_write(s, name, static_cast<int>(n)) != 0) return PSE_ioerror;
        return put(s, " ");
    }
    case PS_OPERATOR: {
        // An operator without a known name is refused before anything is written.
        const char* name = o.length == 0 ? operator_name(o.value.word) : systemdict_key(o);
        if (!name) return PSE_typecheck;
        if (put(s, name)) return PSE_ioerror;
        return put(s, " ");
    }
    case PS_STRING:
        return write_string(o, s);
    case PS_ARRAY:
    case PS_PACKEDARRAY: {
        // With depth 1, [1 2] is written, but [[1]] fails at the inner array after the outer "["
        // has gone out. The limit also ends the recursion for an array that contains itself.
        if (depth <= 0) return PSE_limitcheck;
        if (put(s, PS_isexec(o) ? "{" : "[")) return PSE_ioerror;
        for (uint32_t i = 0; i < o.length; ++i)
            if (int32_t error = PS_writeobject(o.value.array[i], s, depth - 1)) return error;
        return put(s, PS_isexec(o) ? "}" : "]");
    }
    case PS_UNICODESTRING: {
        if (put(s, "<")) return PSE_ioerror;
        for (uint32_t i = 0; i < o.length; ++i) {
            // Four hex digits for each unit, parted by blanks, as in "<0041 0042> cvu ".
            std::snprintf(text, sizeof text, i ? " %04x" : "%04x", o.value.unicode[i]);
            if (put(s, text)) return PSE_ioerror;
        }
        return put(s, "> cvu ");
    }
    default:
        return PSE_typecheck;
    }
}

void PS_SetOutputTranslation(PSStream* stream, void (*start)(int), int (*map)(int)) {
    translation = {stream, stream ? start : nullptr, stream ? map : nullptr};
}

void PS_printwrite(const char* text, int length) {
    const bool content = length > 0 && PS_SafeMode();
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n') {
            PS_printflush();
            continue;
        }
        // Tested before storing, so a line of exactly 75 characters followed by a line feed is
        // posted unbroken.
        if (print_fill >= PS_PRINT_WIDTH) {
            int blank = print_fill - 1;
            while (blank >= 0 && print_buffer[blank] != ' ') --blank;
            if (blank >= 0) {
                // The blank is dropped from the text and handed on as the joiner. With 75 bytes
                // and the last blank at 70, 70 bytes are posted and the 4 after it move to the
                // front. post_line is used rather than post_buffer so that this rest keeps its
                // content mark.
                post_line(print_buffer, blank, " ");
                int rest = print_fill - blank - 1;
                std::memmove(print_buffer, print_buffer + blank + 1, static_cast<size_t>(rest));
                print_fill = rest;
            } else {
                // Nothing was removed here, so the pieces join with an empty string.
                post_buffer("");
            }
        }
        // Marked after the break, because post_buffer clears the mark. A character is stored after
        // every break, so the buffer is never empty then and the broken line still gets its last
        // piece.
        if (content) print_from_content = true;
        print_buffer[print_fill++] = c;
    }
}

void PS_printflush() { post_buffer(nullptr); }

bool PS_printjoin(const char* text, const char* suffix, std::string& line) {
    // A script that never ends its line still shows it, in pieces this long.
    constexpr size_t kJoinLimit = 1024;
    std::string message = std::string(text ? text : "") + (suffix ? suffix : "");
    if (!print_posting) {
        line = message;
        return true;
    }
    // Every piece comes as ": " + text; the joined line keeps one separator.
    std::string piece = suffix ? suffix : "";
    // Only the piece is kept, without the prefix in text. At the limit the text gathered so far is
    // given out as a line although more follows, and the next piece starts afresh.
    if (print_joiner && print_pending.size() + piece.size() < kJoinLimit) {
        print_pending += piece + print_joiner;
        return false;
    }
    // Pieces "ab" with joiner " " and then "cd" with none give ": ab cd".
    line = std::string(text ? text : "") + print_pending + piece;
    print_pending.clear();
    return true;
}

std::string PS_arraytext(const PSObject* objects, int count, int depth, bool executable) {
    std::string text = executable ? "{" : "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        const PSObject& o = objects[i];
        // Packed arrays are not expanded, nor are arrays once depth is 0; they appear in their
        // size form. Each PS_objtext result is appended at once, before the next call overwrites
        // it.
        if (PS_typeof(o) == PS_ARRAY && depth > 0)
            text += PS_arraytext(o.value.array, static_cast<int>(o.length), depth - 1, PS_isexec(o));
        else
            text += PS_objtext(o);
    }
    return text + (executable ? "}" : "]");
}

std::string PS_stacktext() { return "Operand stack: " + PS_arraytext(PS_ostack, PS_ocount, 1, false); }

void PS_printstack() {
    const std::string text = PS_stacktext();
    // Text already waiting in the buffer comes first, on the same line as the stack.
    PS_printwrite(text.data(), static_cast<int>(text.size()));
    PS_printflush();
}

const char* PS_operatorname(uint32_t code) { return operator_name(code); }
