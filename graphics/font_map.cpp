#include "graphics/font_map.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "lokadis/lokadis.h"
#include "ps/file_gate.h"

namespace {

// The map's text as read, and where each line that names a font begins:
// a line's words are split when it is asked for. Kept as text because
// a table of every line's words took some 800 KB for TeX Live's
// pdftex.map, more than a short document's whole export needs.
struct FontMapTable {
    std::string text;
    std::unordered_map<std::string_view, size_t> by_tex_name, by_ps_name;
};

bool word_break(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The word of line that begins at or after at, at moved past it; empty
// at the line's end. One word at a time: the table needs only each line's
// first two words, and TeX Live's map has some 3,000 lines to index in
// every export.
std::string_view next_word(std::string_view line, size_t& at) {
    while (at < line.size() && word_break(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !word_break(line[at])) ++at;
    return line.substr(start, at - start);
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    for (std::string_view word = next_word(line, at); !word.empty(); word = next_word(line, at))
        words.push_back(word);
    return words;
}

// dvips and pdfTeX take a line beginning with one of these, or blank, as
// a comment.
bool comment_line(std::string_view line) {
    return line.empty() || line.find_first_of("%#*; \t") == 0;
}

std::string_view line_at(const std::string& text, size_t start) {
    const size_t end = text.find('\n', start);
    return std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Fills the table in place: its names point into its text.
void read_map(const std::string& path, FontMapTable& table) {
    PS_GatedReadFile(path, &table.text);
    const std::string& text = table.text;
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    table.by_tex_name.reserve(lines);
    table.by_ps_name.reserve(lines);
    for (size_t start = 0; start < text.size();) {
        const std::string_view line = line_at(text, start);
        if (!comment_line(line)) {
            size_t at = 0;
            const std::string_view tex_name = next_word(line, at), ps_name = next_word(line, at);
            // The first line that names a font wins, as in a scan from the top.
            if (!tex_name.empty()) table.by_tex_name.emplace(tex_name, start);
            if (!ps_name.empty()) table.by_ps_name.emplace(ps_name, start);
        }
        start += line.size() + 1;
    }
}

bool plain_file_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

std::map<std::string, FontMapTable>& tables() {
    static std::map<std::string, FontMapTable> read;
    return read;
}

const FontMapTable& table_of(const std::string& map_file) {
    auto [entry, fresh] = tables().try_emplace(map_file);
    if (fresh && plain_file_name(map_file))
        if (const char* path = LKDearch("map", map_file.c_str())) read_map(path, entry->second);
    return entry->second;
}

// The font file of a map word: "<x.pfb", "<<x.pfa" or "<[x.pfb"; other
// words beginning with "<" name encodings. Empty for any other word.
std::string_view font_file_word(std::string_view word) {
    if (word.empty() || word.front() != '<') return {};
    while (!word.empty() && (word.front() == '<' || word.front() == '[')) word.remove_prefix(1);
    const std::string_view ending = word.size() > 4 ? word.substr(word.size() - 4) : std::string_view();
    return ending == ".pfb" || ending == ".pfa" ? word : std::string_view();
}

}  // namespace

std::vector<std::string> FontMap_Line(const std::string& map_file, const std::string& font) {
    const FontMapTable& table = table_of(map_file);
    auto found = table.by_tex_name.find(font);
    if (found == table.by_tex_name.end()) {
        found = table.by_ps_name.find(font);
        if (found == table.by_ps_name.end()) return {};
    }
    std::vector<std::string> words;
    for (const std::string_view word : words_of(line_at(table.text, found->second))) words.emplace_back(word);
    return words;
}

std::vector<std::string> FontMap_FilesNaming(const std::string& map_file, std::string_view part, size_t limit) {
    const FontMapTable& table = table_of(map_file);
    std::vector<size_t> lines;
    for (const auto& [ps_name, start] : table.by_ps_name)
        if (ps_name.find(part) != std::string_view::npos) lines.push_back(start);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> files;
    for (size_t start : lines) {
        if (files.size() >= limit) break;
        for (const std::string_view word : words_of(line_at(table.text, start))) {
            const std::string_view file = font_file_word(word);
            if (file.empty()) continue;
            if (std::find(files.begin(), files.end(), file) == files.end()) files.emplace_back(file);
            break;
        }
    }
    return files;
}

void FontMap_Forget() { tables().clear(); }
