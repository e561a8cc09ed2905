// Type 1 charstrings for the conversion tests: assembled from numbers and
// commands and enciphered as fonts store them, or read from a real font
// program (.pfb).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ps/object.h"

namespace ttftest {

// Enciphered with the charstring key and lenIV leading bytes.
std::string Encipher(const std::vector<uint8_t>& plain, int lenIV = 4);

// Readable assembly: "0 500 hsbw 0 0 rmoveto ... endchar".
std::vector<uint8_t> Assemble(const std::string& program);

// A PostScript string object holding bytes (local VM).
PSObject StringObject(const std::string& bytes);

struct Type1FontData {
    std::vector<std::string> subrs;                              // enciphered
    std::vector<std::pair<std::string, std::string>> charStrings;  // name, enciphered bytes
    std::vector<int32_t> blueValues, otherBlues;
    int32_t blueFuzz = 1;
};
// Reads the private part of a .pfb font. false when the file is not one.
bool ReadType1Font(const std::string& path, Type1FontData* font);

}  // namespace ttftest
