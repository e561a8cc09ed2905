/*
 * Finds the lines of a font map by TeX name or PostScript name without scanning the text for each
 * question. The constructor enters the first two words of each line into two hash tables, whose
 * slots hold just an offset and a length in text_. Lookups compare words in the text and then
 * widen a slot to its whole line. The views handed out point into text_, so they are valid only
 * while the index lives and its text is unchanged.
 */
#include "graphics/font_map_index.h"

#include <algorithm>
#include <cstdint>

namespace {

// The carriage return counts as a blank, so lines ending in CR LF leave none on their last word.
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
    // Position 0 means the line begins with one of these, so an indented line is skipped too.
    return line.empty() || line.find_first_of("%#*; \t") == 0;
}

// FNV-1a.
uint32_t hash_of(std::string_view word) {
    // The product wraps at 32 bits. Without the cast, bytes above 127 would hash differently where
    // char is signed.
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
    // A power of two, so that size - 1 works as the probe mask: 100 lines need 200 slots and get
    // 256.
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
            if (!tex_name.empty()) add_first(by_tex_name_, tex_name);
            if (!ps_name.empty()) add_first(by_ps_name_, ps_name);
        }
        // The 1 steps over the line feed; after a last line without one, start passes the end and
        // the loop stops.
        start += line.size() + 1;
    }
}

std::string_view FontMapIndex::word_of(const Slot& slot) const {
    return std::string_view(text_).substr(slot.at, slot.length);
}

const FontMapIndex::Slot* FontMapIndex::find(const Table& table, std::string_view word) const {
    // An empty table would make the mask wrap around.
    if (table.empty() || word.empty()) return nullptr;
    const size_t mask = table.size() - 1;
    for (size_t i = hash_of(word) & mask;; i = (i + 1) & mask) {
        const Slot& slot = table[i];
        // Length 0 marks a free slot, which is why empty words are not entered. The search ends
        // here because a table always keeps free slots.
        if (slot.length == 0) return nullptr;
        if (word_of(slot) == word) return &slot;
    }
}

void FontMapIndex::add_first(Table& table, std::string_view word) {
    // word must be a view into text_, as its offset comes from the pointers. Words beyond the
    // 32-bit range are left out.
    const size_t at = static_cast<size_t>(word.data() - text_.data());
    if (at > UINT32_MAX || word.size() > UINT32_MAX - at) return;
    const size_t mask = table.size() - 1;
    for (size_t i = hash_of(word) & mask;; i = (i + 1) & mask) {
        Slot& slot = table[i];
        if (slot.length == 0) {
            slot = {static_cast<uint32_t>(at), static_cast<uint32_t>(word.size())};
            return;
        }
        if (word_of(slot) == word) return;
    }
}

std::string_view FontMapIndex::line_at(size_t start) const {
    const size_t end = text_.find('\n', start);
    return std::string_view(text_).substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The line a word lies on: it begins after the last line feed before it.
std::string_view FontMapIndex::line_of(const Slot& slot) const {
    // A word holds no line feed, so the search backwards from its start stays on the right line.
    const size_t feed = text_.rfind('\n', slot.at);
    return line_at(feed == std::string::npos ? 0 : feed + 1);
}

std::string_view FontMapIndex::line_naming(std::string_view font) const {
    const Slot* slot = find(by_tex_name_, font);
    if (!slot) slot = find(by_ps_name_, font);
    return slot ? line_of(*slot) : std::string_view();
}

std::vector<std::string_view> FontMapIndex::lines_whose_ps_name_contains(std::string_view part) const {
    std::vector<Slot> found;
    // A part of a name cannot be hashed, so all slots are tried. Their order follows the hash;
    // sorting by offset brings back the order of the file.
    for (const Slot& slot : by_ps_name_)
        if (slot.length != 0 && word_of(slot).find(part) != std::string_view::npos) found.push_back(slot);
    std::sort(found.begin(), found.end(), [](const Slot& a, const Slot& b) { return a.at < b.at; });
    std::vector<std::string_view> lines;
    lines.reserve(found.size());
    for (const Slot& slot : found) lines.push_back(line_of(slot));
    return lines;
}
