#include "graphics/font_map.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "graphics/font_map_index.h"
#include "lokadis/lokadis.h"
#include "ps/file_gate.h"

namespace {

bool plain_file_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// Kept as text with its index: a table of every line's words took some
// 800 KB for TeX Live's pdftex.map, more than a short document's whole
// export needs.
std::map<std::string, FontMapIndex>& tables() {
    static std::map<std::string, FontMapIndex> read;
    return read;
}

const FontMapIndex& table_of(const std::string& map_file) {
    if (auto kept = tables().find(map_file); kept != tables().end()) return kept->second;
    std::string text;
    if (plain_file_name(map_file))
        if (const char* path = LKDearch("map", map_file.c_str())) PS_GatedReadFile(path, &text);
    return tables().try_emplace(map_file, std::move(text)).first->second;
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
    std::vector<std::string> words;
    for (const std::string_view word : FontMapWords(table_of(map_file).line_naming(font))) words.emplace_back(word);
    return words;
}

std::vector<std::string> FontMap_FilesNaming(const std::string& map_file, std::string_view part, size_t limit) {
    std::vector<std::string> files;
    for (const std::string_view line : table_of(map_file).lines_whose_ps_name_contains(part)) {
        if (files.size() >= limit) break;
        for (const std::string_view word : FontMapWords(line)) {
            const std::string_view file = font_file_word(word);
            if (file.empty()) continue;
            if (std::find(files.begin(), files.end(), file) == files.end()) files.emplace_back(file);
            break;
        }
    }
    return files;
}

void FontMap_Forget() { tables().clear(); }
