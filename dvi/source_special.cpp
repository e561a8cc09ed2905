/*
 * Reads the text of one special: its first characters choose the form, and a position then moves
 * through the text as numbers and separators are read. The kind is set only once the form's number
 * or argument has been read, so it tells whether the other fields hold a result. Separately, two
 * file names are compared by bringing both to one absolute spelling. Nothing is kept between
 * calls.
 */
#include "dvi/source_special.h"

#include <cctype>
#include <strings.h>

#include "dvi/dvi_page_label.h"
#include "dvi/dvi_special_args.h"

namespace {

bool digit_at(const std::string& text, size_t pos)
{
    return pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]));
}

// Reads digits at *pos; false when there are none.
bool read_number(const std::string& text, size_t* pos, int* value)
{
    if (!digit_at(text, *pos))
        return false;
    *value = Leading_Number(text.c_str() + *pos);
    // Passes over the whole run of digits, so that *pos ends on the separator the caller tests
    // next.
    while (digit_at(text, *pos))
        ++*pos;
    return true;
}

SourceSpecial parse_compact(const std::string& text)
{
    SourceSpecial special;
    size_t pos = 1;
    int column = 0;
    if (!read_number(text, &pos, &column))
        return special;
    special.kind = SourceSpecialKind::Compact;
    special.math = text[0] == ';';
    // The text holds the column less one; adding one to the largest int would overflow, so that
    // value stays.
    special.column = column < 2147483647 ? column + 1 : column;
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        read_number(text, &pos, &special.step);
    }
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        int line = 0;
        // Without digits the line stays -1 and the file part is still read: ":5::a.tex" names a
        // file but no line.
        if (read_number(text, &pos, &line))
            special.line = line;
        if (pos < text.size() && text[pos] == ':') {
            special.names_file = true;
            special.file = text.substr(pos + 1);
        }
    }
    return special;
}

// The file of an "om:lines" value: between the double quote after the last
// but one ';' (or after the '=' when there is one ';' only) and the next
// double quote.
std::string om_file(const std::string& value)
{
    size_t last = value.rfind(';');
    size_t from = 0;
    if (last != std::string::npos && last > 0) {
        size_t before = value.rfind(';', last - 1);
        from = before == std::string::npos ? 0 : before + 1;
    }
    size_t open = value.find('"', from);
    if (open == std::string::npos)
        return {};
    size_t close = value.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return value.substr(open + 1, close - open - 1);
}

// Works on the spelling alone: ".." parts stay and the disk is not asked. With folder "/doc/",
// ".\ch\one.tex" becomes "/doc/ch/one.tex".
std::string normal_path(const std::string& name, const std::string& folder)
{
    std::string path;
    for (char c : name)
        path.push_back(c == '\\' ? '/' : c);
    if (path.empty() || path[0] != '/')
        path = folder + path;
    std::string out;
    size_t pos = 0;
    // After a trailing '/' pos equals the size and the part is empty; after a last name it is size
    // + 1, which ends the loop.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(pos, slash - pos);
        if (!part.empty() && part != ".") {
            out.push_back('/');
            out += part;
        }
        pos = slash + 1;
    }
    return out;
}

}  // namespace

SourceSpecial Parse_Source_Special(const std::string& text)
{
    SourceSpecial special;
    if (!text.empty() && (text[0] == ':' || text[0] == ';'))
        return parse_compact(text);
    if (strncasecmp(text.c_str(), "src:", 4) == 0) {
        if (Parse_Src_Argument(text.substr(4), &special.line, &special.file)) {
            special.kind = SourceSpecialKind::Src;
            special.names_file = !special.file.empty();
        }
        return special;
    }
    if (strncasecmp(text.c_str(), "om:", 3) != 0)
        return special;
    size_t pos = 3;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    size_t equals = text.find('=', pos);
    if (equals == std::string::npos)
        return special;
    std::string key = text.substr(pos, equals - pos);
    std::string value = text.substr(equals + 1);
    // Only the key's beginning counts, in upper or lower case: "column=5" is read as "col=5" is.
    if (strncasecmp(key.c_str(), "lines", 5) == 0) {
        if (Parse_Om_Lines(value, &special.line)) {
            special.kind = SourceSpecialKind::OmLines;
            special.file = om_file(value);
            special.names_file = true;
        }
    } else if (strncasecmp(key.c_str(), "col", 3) == 0) {
        size_t at = 0;
        while (at < value.size() && value[at] == ' ')
            ++at;
        if (read_number(value, &at, &special.column))
            special.kind = SourceSpecialKind::OmColumn;
    }
    return special;
}

// The folder is put straight before a relative name, hence its final '/': "/doc" and "a.tex" would
// give "/doca.tex".
bool Same_Source_File(const std::string& a, const std::string& b, const std::string& folder)
{
    return normal_path(a, folder) == normal_path(b, folder);
}
