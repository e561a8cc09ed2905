/*
 * Cuts the text of a special into its arguments. Next_Keyword_Value moves a caller's position
 * through the text one pair at a time, and Parse_PSfile_Special loops over it to fill a figure and
 * a file name. The src and om parsers each read a line number from a fixed place in their text and
 * leave their outputs alone when they return false. No state is kept between calls.
 */
#include "dvi/dvi_special_args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <unistd.h>

#include "dvi/dvi_message.h"
#include "ps/file_gate.h"

namespace {

// The cast keeps bytes from 0x80 up out of the blanks where char is signed; control characters
// count as blanks.
bool is_blank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

void advance_over_blanks(const std::string& text, size_t* pos)
{
    while (*pos < text.size() && is_blank(text[*pos]))
        ++*pos;
}

// The value after a key: quoted by ' or ", or up to the next blank.
std::string read_value(const std::string& text, size_t* pos)
{
    std::string value;
    if (*pos < text.size() && (text[*pos] == '"' || text[*pos] == '\'')) {
        char quote = text[(*pos)++];
        size_t end = text.find(quote, *pos);
        // Without a closing quote the value runs to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        value = text.substr(*pos, end - *pos);
        *pos = end < text.size() ? end + 1 : end;
        return value;
    }
    while (*pos < text.size() && !is_blank(text[*pos]))
        value.push_back(text[(*pos)++]);
    return value;
}

// The order must match DVI_PSfile_Keyword, since keyword_index returns a position in this table
// that is then used as an index into the figure's values.
const char* const PSFILE_NAMES[PSFILE_KEYWORD_COUNT] = {
    "hoffset", "voffset", "hsize", "vsize", "hscale", "vscale", "angle",
    "llx",     "lly",     "urx",   "ury",   "rwi",    "rhi",    "clip",
};

bool is_file_keyword(const std::string& key)
{
    return strcasecmp(key.c_str(), "psfile") == 0 || strcasecmp(key.c_str(), "ifffile") == 0
        || strcasecmp(key.c_str(), "tekfile") == 0;
}

int keyword_index(const std::string& key)
{
    for (int i = 0; i < PSFILE_KEYWORD_COUNT; ++i)
        if (strcasecmp(key.c_str(), PSFILE_NAMES[i]) == 0)
            return i;
    return -1;
}

// Text after the number is ignored, so "12pt" gives 12; a value that doesn't start with a number
// is reported and read as 0.
double parse_real(const std::string& value, const std::string& key)
{
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    if (value.empty() || end == value.c_str()) {
        char text[256];
        std::snprintf(text, sizeof text, "special: Non-numeric value (%.60s) given for keyword %.40s",
                      value.c_str(), key.c_str());
        DVI_Message(text);
        return 0;
    }
    return number;
}

}  // namespace

std::string Special_Skip_Blanks(const std::string& text, size_t from)
{
    advance_over_blanks(text, &from);
    return from < text.size() ? text.substr(from) : std::string();
}

bool Special_Starts_With_Nocase(const std::string& text, const char* prefix)
{
    size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool Next_Keyword_Value(const std::string& text, size_t* pos, std::string* key,
                        std::string* value, bool* has_value)
{
    advance_over_blanks(text, pos);
    if (*pos >= text.size() || text[*pos] == '>')
        return false;
    key->clear();
    // A text such as "=5" gives an empty key with a value; the '=' is consumed further down, so a
    // loop over the pairs still advances.
    while (*pos < text.size() && !is_blank(text[*pos]) && text[*pos] != '=')
        key->push_back(text[(*pos)++]);
    // The search for '=' may run over blanks into the next key. In "clip llx=5" the position goes
    // back to just after "clip".
    size_t after_key = *pos;
    advance_over_blanks(text, pos);
    *has_value = *pos < text.size() && text[*pos] == '=';
    value->clear();
    if (!*has_value) {
        *pos = after_key;
        return true;
    }
    ++*pos;
    advance_over_blanks(text, pos);
    *value = read_value(text, pos);
    return true;
}

const char* DVI_PSfile_Keyword_Name(int keyword)
{
    return keyword >= 0 && keyword < PSFILE_KEYWORD_COUNT ? PSFILE_NAMES[keyword] : "";
}

int Parse_PSfile_Special(const std::string& text, DVI_Figure* figure, std::string* file)
{
    *figure = DVI_Figure{};
    figure->values[PSFILE_HSCALE] = figure->values[PSFILE_VSCALE] = 100;
    figure->values[PSFILE_URX] = 612;
    figure->values[PSFILE_URY] = 792;
    file->clear();
    int bbox_keywords = 0;
    bool first = true;
    size_t pos = 0;
    std::string key, value;
    bool has_value = false;
    while (Next_Keyword_Value(text, &pos, &key, &value, &has_value)) {
        bool was_first = first;
        first = false;
        if (is_file_keyword(key)) {
            if (!file->empty())
                DVI_Message("More than one \\special psfile given ignored: " + value);
            else
                *file = value;
            continue;
        }
        int index = keyword_index(key);
        if (index < 0) {
            // dvips takes a first word that names a readable file as the file.
            if (was_first && file->empty() && !has_value && PS_DocumentFileReadable(key))
                *file = key;
            else
                DVI_Message("Unknown keyword in \\special will be ignored: " + key);
            continue;
        }
        // clip is a flag: its value isn't read, and only its bit in `set` tells that it was given.
        if (index != PSFILE_CLIP)
            figure->values[index] = parse_real(value, key);
        figure->set |= 1u << index;
        // Relies on llx, lly, urx and ury being neighbours in the enum.
        if (index >= PSFILE_LLX && index <= PSFILE_URY)
            ++bbox_keywords;
    }
    return bbox_keywords;
}

bool Parse_Src_Argument(const std::string& argument, int* line, std::string* file)
{
    size_t pos = 0;
    advance_over_blanks(argument, &pos);
    if (pos >= argument.size() || !std::isdigit(static_cast<unsigned char>(argument[pos])))
        return false;
    long number = 0;
    while (pos < argument.size() && std::isdigit(static_cast<unsigned char>(argument[pos]))) {
        // The number stops growing once it has nine digits, at most 999999999, which fits an int.
        // Later digits are still stepped over so that they don't end up in the file name.
        if (number < 100000000)
            number = number * 10 + (argument[pos] - '0');
        ++pos;
    }
    advance_over_blanks(argument, &pos);
    *line = static_cast<int>(number);
    *file = argument.substr(pos);
    while (!file->empty() && is_blank(file->back()))
        file->pop_back();
    return true;
}

bool Parse_Om_Lines(const std::string& value, int* line)
{
    // For "3,42;" the semicolon is at 4 and start walks back to 2; the ',' at 1 confirms the
    // field, and the line is 42.
    size_t semicolon = value.rfind(';');
    if (semicolon == std::string::npos || semicolon == 0)
        return false;
    size_t start = semicolon;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(value[start - 1])))
        --start;
    if (start == semicolon || start == 0 || value[start - 1] != ',')
        return false;
    *line = std::atoi(value.substr(start, semicolon - start).c_str());
    return true;
}
