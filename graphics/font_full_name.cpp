#include "graphics/font_full_name.h"

#include <cstdio>
#include <map>
#include <vector>

#include "graphics/font_map.h"
#include "lokadis/lokadis.h"
#include "ps/file_gate.h"
#include "ps/safe_mode.h"

namespace {

// Candidates opened for one name: enough for a family of a few dozen
// faces, little for a name made to match every font of the maps.
constexpr size_t MAX_FILES = 32;
// Words shorter than this ("Bold", "Roman" are longer) match too many
// PostScript names to say anything.
constexpr size_t MIN_WORD = 4;
// Font names are at most 127 bytes; the cleartext part of a Type 1 font,
// where FullName stands, within a few kilobytes of its start.
constexpr size_t MAX_NAME = 127;
constexpr size_t HEAD_BYTES = 16384;

std::vector<std::string_view> name_words(std::string_view name) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < name.size()) {
        size_t end = name.find('-', at);
        if (end == std::string_view::npos) end = name.size();
        if (end - at >= MIN_WORD) words.push_back(name.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The text of the string after "/FullName" in a font's cleartext, blanks
// read as hyphens; empty when there is none.
std::string full_name_in(std::string_view head) {
    const size_t key = head.find("/FullName");
    if (key == std::string_view::npos) return {};
    size_t at = head.find_first_not_of(" \t\r\n", key + 9);
    if (at == std::string_view::npos || head[at] != '(') return {};
    std::string name;
    int depth = 1;
    for (++at; at < head.size() && name.size() <= MAX_NAME; ++at) {
        char c = head[at];
        if (c == '\\' && at + 1 < head.size()) c = head[++at];
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return name;
        name += c == ' ' ? '-' : c;
    }
    return {};
}

// The first bytes of a font file's cleartext: a PFB file's first segment
// without its header, a PFA file as it is.
std::string head_of(const std::string& path) {
    FILE* file = PS_GatedFopen(path, "rb", PSFileUse::read);
    if (!file) return {};
    std::string head(HEAD_BYTES, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    if (head.size() >= 6 && static_cast<unsigned char>(head[0]) == 0x80 && head[1] == 1) {
        size_t length = 0;
        for (int i = 5; i >= 2; --i) length = length * 256 + static_cast<unsigned char>(head[static_cast<size_t>(i)]);
        head = head.substr(6, length);
    }
    return head;
}

// The full name of each font file opened, by the file's name in the maps.
std::string full_name_of(const std::string& file) {
    static std::map<std::string, std::string> known;
    auto [entry, fresh] = known.try_emplace(file);
    if (fresh && file.find_first_of("/\\") == std::string::npos)
        if (const char* path = LKDearch("type1", file.c_str())) {
            const std::string found = path;
            // What the font search finds document content may read, as
            // the font is then loaded through the same search.
            PS_SafeNoteFound(found.c_str());
            entry->second = full_name_in(head_of(found));
        }
    return entry->second;
}

}  // namespace

std::string FontFile_ByFullName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME) return {};
    std::vector<std::string> opened;
    for (const char* map : {"psfonts.map", "pdftex.map"})
        for (std::string_view word : name_words(name))
            for (const std::string& file : FontMap_FilesNaming(map, word, MAX_FILES)) {
                bool seen = false;
                for (const std::string& done : opened) seen = seen || done == file;
                if (seen) continue;
                if (opened.size() >= MAX_FILES) return {};
                opened.push_back(file);
                if (full_name_of(file) == name) return file;
            }
    return {};
}
