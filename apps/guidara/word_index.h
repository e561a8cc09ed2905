// The word index "Command.Index": for every TeX command, LaTeX environment
// or other word of the documentation, the documents that mention it and
// their pages. The file is made outside the suite and only read here; it is
// never loaded whole: a lookup bisects one section of fixed-size records
// and reads one posting block.
//
// Layout, all numbers big-endian:
//   0  2   "WX"
//   2  1   m, the shortest word length
//   3  1   M, the longest word length
//   4  4 x (M - m + 2)  section offsets: entry k is where the words of
//          length m + k begin, the last entry the end of the last section
//   .  2   N, the number of document labels
//   .  3 x (N + 1)  24-bit label offsets: label i (1..N) is the bytes from
//          entry i - 1 up to entry i
// A section of length L holds records of L + 5 bytes: the word, the 4-byte
// offset of its posting block and one unused byte, sorted by unsigned
// bytes. A posting block is: 1 byte B, 3 bytes S, B bytes (a copy of the
// word), S bytes of items. Items whose first byte has bit 7 set are 16-bit
// values (bit 15 set: a document number in bits 0-14; otherwise a page of
// the current document); else they are pairs of 16-bit document number and
// 16-bit page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace guidara {

// The open index, kept for the whole run.
struct WordIndex {
    int fd = -1;
    std::string path;
    uint64_t file_size = 0;
    int shortest = 0;                  // m
    int longest = 0;                   // M
    std::vector<uint32_t> sections;    // M - m + 2 offsets
    int label_count = 0;               // N
    std::vector<uint32_t> labels;      // N + 1 offsets
};

// What the user reads when there is no word index: what is missing, and
// how to build one with guidara-wordindex and where it must go.
std::string WordIndexMissingText();

// Looks "Command.Index" up ("TeX system documentation", then
// "$TEXDIR/Update") and reports the result; empty when not found. The
// program does so once, at its start.
std::string FindWordIndex();

// Opens path and reads its tables; 1 on success, 0 with an error report
// (the index is then closed).
int OpenWordIndex(WordIndex& index, const std::string& path);
void CloseWordIndex(WordIndex& index);
inline bool WordIndexOpen(const WordIndex& index) { return index.fd >= 0; }

// The posting block offset of word, 0 when it is not indexed. A word whose
// length lies outside m..M costs no file access.
uint32_t WordIndex_Lookup(const WordIndex& index, const std::string& word);

// The text of label i (1..N); empty for any other i.
std::string WordIndex_Label(const WordIndex& index, int i);

// Appends one line per document of the posting block at offset, the label
// followed by "#page=" and its pages ("%d " each, while the line is shorter
// than 200 characters), to lines. The block's copy of the word must equal
// word without regard to case. Returns the number of lines added.
int WordIndex_ListPostings(const WordIndex& index, uint32_t offset, const std::string& word,
                           std::vector<std::string>& lines);

// Every indexed word, sorted without regard to case, and how many of them
// begin with '\' (TeX commands) and '{' (LaTeX environments).
struct IndexedWords {
    std::vector<std::string> words;
    int commands = 0;
    int environments = 0;
};
// progress, when given, is called with 75..100 while the words are taken.
IndexedWords WordIndex_ReadWords(const WordIndex& index, void (*progress)(int percent) = nullptr);

}  // namespace guidara
