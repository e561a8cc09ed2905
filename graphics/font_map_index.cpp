#include "graphics/font_map_index.h"

#include <algorithm>
#include <cstdint>

namespace {

bool word_break(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The word of line that begins at or after at, at moved past it; empty
// at the line's end.
std::string_view next_word(std::string_view line, size_t& at) {
    while (at < line.size() && word_break(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !word_break(line[at])) ++at;
    return line.substr(start, at - start);
}

bool comment_line(std::string_view line) {
    return line.empty() || line.find_first_of("%#*; \t") == 0;
}

// FNV-1a.
uint32_t hash_of(std::string_view word) {
    uint32_t h = 2166136261u;
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace

std::vector<std::string_view> FontMapWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    for (std::string_view word = next_word(line, at); !word.empty(); word = next_word(line, at)) words.push_back(word);
    return words;
}

FontMapIndex::FontMapIndex(std::string text) : text_(std::move(text)) {
    // At most half full: room for two words of every line.
    size_t lines = 1;
    for (size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) ++lines;
    size_t slots = 16;
    while (slots < 2 * lines) slots *= 2;
    by_tex_name_.resize(slots);
    by_ps_name_.resize(slots);
    for (size_t start = 0; start < text_.size();) {
        const std::string_view line = line_at(start);
        if (!comment_line(line)) {
            size_t at = 0;
            const std::string_view tex_name = next_word(line, at), ps_name = next_word(line, at);
            // The first line that names a font wins, as in a scan from the top.
            if (!tex_name.empty()) add_first(by_tex_name_, tex_name, start);
            if (!ps_name.empty()) add_first(by_ps_name_, ps_name, start);
        }
        start += line.size() + 1;
    }
}

const FontMapIndex::Slot* FontMapIndex::find(const Table& table, std::string_view word) {
    if (table.empty() || word.empty()) return nullptr;
    const size_t mask = table.size() - 1;
    for (size_t i = hash_of(word) & mask;; i = (i + 1) & mask) {
        const Slot& slot = table[i];
        if (slot.word.empty()) return nullptr;
        if (slot.word == word) return &slot;
    }
}

void FontMapIndex::add_first(Table& table, std::string_view word, size_t line) {
    const size_t mask = table.size() - 1;
    for (size_t i = hash_of(word) & mask;; i = (i + 1) & mask) {
        Slot& slot = table[i];
        if (slot.word == word) return;
        if (slot.word.empty()) {
            slot = {word, line};
            return;
        }
    }
}

std::string_view FontMapIndex::line_at(size_t start) const {
    const size_t end = text_.find('\n', start);
    return std::string_view(text_).substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string_view FontMapIndex::line_naming(std::string_view font) const {
    const Slot* slot = find(by_tex_name_, font);
    if (!slot) slot = find(by_ps_name_, font);
    return slot ? line_at(slot->line) : std::string_view();
}

std::vector<std::string_view> FontMapIndex::lines_whose_ps_name_contains(std::string_view part) const {
    std::vector<size_t> starts;
    for (const Slot& slot : by_ps_name_)
        if (!slot.word.empty() && slot.word.find(part) != std::string_view::npos) starts.push_back(slot.line);
    std::sort(starts.begin(), starts.end());
    std::vector<std::string_view> lines;
    lines.reserve(starts.size());
    for (size_t start : starts) lines.push_back(line_at(start));
    return lines;
}
