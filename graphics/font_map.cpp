#include "graphics/font_map.h"

#include <sstream>
#include <map>
#include <unordered_map>

#include "lokadis/lokadis.h"
#include "ps/file_gate.h"

namespace {

struct FontMapTable {
    std::vector<std::vector<std::string>> lines;
    std::unordered_map<std::string, size_t> by_tex_name, by_ps_name;
};

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) return words;
        const size_t end = line.find_first_of(" \t\r", at);
        words.push_back(line.substr(at, end - at));
        if (end == std::string::npos) return words;
        at = end;
    }
}

// dvips and pdfTeX take a line beginning with one of these, or blank, as
// a comment.
bool comment_line(const std::string& line) {
    return line.empty() || line.find_first_of("%#*; \t") == 0;
}

FontMapTable read_map(const std::string& path) {
    FontMapTable table;
    std::string bytes;
    PS_GatedReadFile(path, &bytes);
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (comment_line(line)) continue;
        std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        const size_t index = table.lines.size();
        // The first line that names a font wins, as in a scan from the top.
        table.by_tex_name.emplace(words[0], index);
        if (words.size() > 1) table.by_ps_name.emplace(words[1], index);
        table.lines.push_back(std::move(words));
    }
    return table;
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
        if (const char* path = LKDearch("map", map_file.c_str())) entry->second = read_map(path);
    return entry->second;
}

}  // namespace

const std::vector<std::string>& FontMap_Line(const std::string& map_file, const std::string& font) {
    static const std::vector<std::string> none;
    const FontMapTable& table = table_of(map_file);
    auto found = table.by_tex_name.find(font);
    if (found == table.by_tex_name.end()) {
        found = table.by_ps_name.find(font);
        if (found == table.by_ps_name.end()) return none;
    }
    return table.lines[found->second];
}

void FontMap_Forget() { tables().clear(); }
