// Builds small "Command.Index" files for the tests, byte by byte, with the
// posting items given raw so that malformed lists can be written as well.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace guidara::testing {

// Items in the 16-bit form: a document number is written with bit 15 set
// (DocMark), a page as it is. {DocMark(2), 5, 7} lists pages 5 and 7 of
// document 2.
inline uint16_t DocMark(int number) { return static_cast<uint16_t>(0x8000 | number); }
std::vector<uint8_t> Sixteen(const std::vector<uint16_t>& values);
// Items in the pair form: (document, page) each as 16 bits.
std::vector<uint8_t> Pairs(const std::vector<std::pair<int, int>>& pairs);

struct IndexFixture {
    std::vector<std::string> labels;
    // word -> its posting items; the block's label copy is the word unless
    // block_label names another text for it.
    std::map<std::string, std::vector<uint8_t>> words;
    std::map<std::string, std::string> block_label;
    // Word lengths of the section table; by default the shortest and
    // longest word.
    int shortest = -1;
    int longest = -1;

    std::string bytes() const;
    // Writes the file and returns its path.
    std::string write(const std::string& path) const;
};

}  // namespace guidara::testing
