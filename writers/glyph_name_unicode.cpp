#include "writers/glyph_name_unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ps/kernel_search.h"

namespace {

// The glyph lists' names and texts in two pools, with an index sorted by
// name: a hash table of strings took some 480 KB for TeX Live's 4,700
// names, about a tenth of a short document's whole export.
struct GlyphList {
    struct Entry {
        uint32_t name_at;
        uint32_t text_at;
        uint16_t name_length;
        uint16_t text_length;
    };
    std::string names;
    std::u32string texts;
    std::vector<Entry> entries;

    std::string_view name_of(const Entry& e) const { return std::string_view(names).substr(e.name_at, e.name_length); }
    // The text of name into *text; false when the lists do not name it.
    bool find(std::string_view name, std::u32string* text) const {
        const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                         [this](const Entry& e, std::string_view n) { return name_of(e) < n; });
        if (at == entries.end() || name_of(*at) != name) return false;
        *text = texts.substr(at->text_at, at->text_length);
        return true;
    }
};

// Where TeX Live keeps its glyph lists; a search path of its own so that
// no map or encoding file of that name elsewhere is taken for them.
constexpr const char* GLYPH_LIST_PATH = "$TEXMF/fonts/map/glyphlist//";

bool private_use(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "0066 0066" as its code points into *codes; false when a field is not
// hexadecimal or no code point.
bool parse_sequence(std::string_view text, std::u32string* codes) {
    codes->clear();
    size_t at = 0;
    while (at < text.size()) {
        if (blank(text[at])) {
            ++at;
            continue;
        }
        uint32_t code = 0;
        const size_t start = at;
        for (int digit; at < text.size() && (digit = hex_value(text[at])) >= 0; ++at) {
            code = code << 4 | static_cast<uint32_t>(digit);
            if (code > 0x10FFFF) return false;
        }
        if (at == start || (at < text.size() && !blank(text[at]))) return false;
        codes->push_back(static_cast<char32_t>(code));
    }
    return true;
}

// Lines "name;ALT1,ALT2" with each alternative a sequence of code points:
// the first alternative outside the private use areas, else the first.
// Entries go after those already there; the first of a name wins. The file
// is read whole and its lines taken in place: the lists' 4,700 lines are
// read in every export that writes text.
void read_list(const char* file, GlyphList* list) {
    const char* path = PS_searchfile(GLYPH_LIST_PATH, file);
    if (!path) return;
    // Read at its size in one piece: a string stream grew through
    // copies of twice the size, each in fresh pages.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string whole(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(whole.data(), static_cast<std::streamsize>(whole.size()));
    whole.resize(static_cast<size_t>(in.gcount()));
    // Room for every line at once: the pools grown by doubling copied
    // themselves into fresh pages each time. Room not filled is never
    // touched.
    size_t lines = 1;
    for (size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1)) ++lines;
    list->entries.reserve(list->entries.size() + lines);
    list->names.reserve(list->names.size() + whole.size());
    list->texts.reserve(list->texts.size() + 4 * lines);
    std::u32string chosen, codes;
    for (size_t start = 0; start < whole.size();) {
        size_t end = whole.find('\n', start);
        if (end == std::string::npos) end = whole.size();
        const std::string_view line(whole.data() + start, end - start);
        start = end + 1;
        const size_t semicolon = line.find(';');
        if (line.empty() || line[0] == '#' || semicolon == std::string_view::npos) continue;
        chosen.clear();
        size_t from = semicolon + 1;
        while (from <= line.size()) {
            size_t comma = line.find(',', from);
            if (comma == std::string_view::npos) comma = line.size();
            if (!parse_sequence(line.substr(from, comma - from), &codes)) codes.clear();
            if (chosen.empty()) chosen = codes;
            if (!codes.empty() && !private_use(codes[0])) {
                chosen = codes;
                break;
            }
            from = comma + 1;
        }
        if (chosen.empty() || semicolon > UINT16_MAX || chosen.size() > UINT16_MAX) continue;
        list->entries.push_back({static_cast<uint32_t>(list->names.size()), static_cast<uint32_t>(list->texts.size()),
                                 static_cast<uint16_t>(semicolon), static_cast<uint16_t>(chosen.size())});
        list->names.append(line.substr(0, semicolon));
        list->texts += chosen;
    }
}

const GlyphList& glyph_list() {
    static GlyphList list;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        auto by_name = [](const GlyphList::Entry& a, const GlyphList::Entry& b) {
            return list.name_of(a) < list.name_of(b);
        };
        // Each list sorted by name as it is read (Adobe's list comes
        // sorted: checking is all it costs), then the two merged, so that
        // of two entries of a name the one read first stays first: sorting
        // them together cost an export 2% of its work.
        auto read_sorted = [&](const char* file) {
            const auto from = static_cast<std::ptrdiff_t>(list.entries.size());
            read_list(file, &list);
            const auto begin = list.entries.begin() + from;
            if (!std::is_sorted(begin, list.entries.end(), by_name))
                std::stable_sort(begin, list.entries.end(), by_name);
            return from;
        };
        read_sorted("texglyphlist.txt");
        const auto second = read_sorted("glyphlist.txt");
        std::inplace_merge(list.entries.begin(), list.entries.begin() + second, list.entries.end(), by_name);
        auto same_name = [](const GlyphList::Entry& a, const GlyphList::Entry& b) {
            return list.name_of(a) == list.name_of(b);
        };
        list.entries.erase(std::unique(list.entries.begin(), list.entries.end(), same_name), list.entries.end());
        list.entries.shrink_to_fit();
    });
    return list;
}

bool scalar_value(unsigned long code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// Hexadecimal digits in upper case only, as the naming rules ask.
bool upper_hex(const std::string& digits) {
    if (digits.empty()) return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// "uniXXXX" with one or more groups of four digits, each a code point
// outside the surrogates; control codes are no text.
std::u32string uni_name(const std::string& name) {
    if (name.rfind("uni", 0) != 0) return {};
    const std::string digits = name.substr(3);
    if (digits.size() % 4 != 0 || !upper_hex(digits)) return {};
    std::u32string codes;
    for (size_t at = 0; at < digits.size(); at += 4) {
        const unsigned long code = std::strtoul(digits.substr(at, 4).c_str(), nullptr, 16);
        if (!scalar_value(code) || code < 0x20) return {};
        codes.push_back(static_cast<char32_t>(code));
    }
    return codes;
}

// "uXXXX" to "uXXXXXX": one code point.
std::u32string u_name(const std::string& name) {
    if (name.size() < 5 || name.size() > 7 || name[0] != 'u') return {};
    const std::string digits = name.substr(1);
    if (!upper_hex(digits)) return {};
    const unsigned long code = std::strtoul(digits.c_str(), nullptr, 16);
    if (!scalar_value(code) || code < 0x20) return {};
    return std::u32string(1, static_cast<char32_t>(code));
}

std::u32string component_text(const std::string& name) {
    std::u32string text;
    if (glyph_list().find(name, &text)) return text;
    if (std::u32string codes = uni_name(name); !codes.empty()) return codes;
    return u_name(name);
}

}  // namespace

std::u32string PDFWrite_GlyphNameText(const char* name) {
    if (!name) return {};
    std::string base(name);
    base = base.substr(0, base.find('.'));
    std::u32string text;
    size_t from = 0;
    while (from <= base.size()) {
        size_t underscore = base.find('_', from);
        if (underscore == std::string::npos) underscore = base.size();
        // A part nothing maps leaves the whole name unmapped rather than
        // giving text with letters missing.
        const std::u32string part = component_text(base.substr(from, underscore - from));
        if (part.empty()) return {};
        text += part;
        from = underscore + 1;
    }
    return text;
}
