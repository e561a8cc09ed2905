// A font map's text (pdftex.map, psfonts.map) with the lines that name
// fonts found by their first word (the TeX name) and their second (the
// PostScript name). Every export indexes TeX Live's pdftex.map, some
// 2,000 lines, to ask it for a dozen fonts: the index is two flat
// open-addressed tables of words pointing into the text, built without
// an allocation per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The words of a map line, split at blanks, tabs and CRs.
std::vector<std::string_view> FontMapWords(std::string_view line);

class FontMapIndex {
public:
    FontMapIndex() = default;
    explicit FontMapIndex(std::string text);
    FontMapIndex(const FontMapIndex&) = delete;
    FontMapIndex& operator=(const FontMapIndex&) = delete;

    // The first line whose TeX name is font, else the first whose
    // PostScript name is; empty when none is. dvips and pdfTeX take a line
    // that is blank or begins with one of "%#*;", a blank or a tab as a
    // comment.
    std::string_view line_naming(std::string_view font) const;

    // The lines, in the map's order, each the first of its PostScript
    // name, whose PostScript name contains part.
    std::vector<std::string_view> lines_whose_ps_name_contains(std::string_view part) const;

private:
    // A word of the text by its place, eight bytes so that the tables
    // of TeX Live's map take 64 KB; length 0 marks a free slot. Words
    // beyond the text's first 4 GB are not indexed.
    struct Slot {
        uint32_t at = 0;
        uint32_t length = 0;
    };
    using Table = std::vector<Slot>;

    std::string_view word_of(const Slot& slot) const;
    const Slot* find(const Table& table, std::string_view word) const;
    void add_first(Table& table, std::string_view word);
    std::string_view line_at(size_t start) const;
    std::string_view line_of(const Slot& slot) const;

    std::string text_;
    Table by_tex_name_, by_ps_name_;
};
