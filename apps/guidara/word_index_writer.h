// Writing a word index in the "Command.Index" layout that word_index.h
// reads, for an installation whose documentation came without one.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace guidara {

struct DocumentPages {
    int document;            // 1..N, a label number
    std::vector<int> pages;  // ascending
};

struct WordIndexSource {
    std::vector<std::string> labels;                               // label 1 first
    std::map<std::string, std::vector<DocumentPages>> words;       // by word
};

// Writes source to path (through a temporary file renamed over it). A
// word's items take the 16-bit form when all its pages are below 32,768,
// else the pair form. Refused, with the reason in *error: more than
// 32,767 labels, label text past the 24-bit offsets, an empty word or one
// longer than 255 bytes, a document number outside the labels, a page
// outside 0..65,535.
bool WriteWordIndex(const std::string& path, const WordIndexSource& source, std::string* error);

}  // namespace guidara
