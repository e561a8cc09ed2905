// Writing a spelling dictionary for the word-file lookup from a plain word
// list: the word file (records sorted by length, then by bytes, each ended
// by one line end) and the PostScript program that makes the dictionary.
//
// The program expects the opened word file on the operand stack and leaves
// the dictionary there:
//   (american.wrd) (r) file (american.ps) run setspelldict
#pragma once

#include <string>
#include <vector>

struct SpellDictOptions {
    // Words go to the file as UTF-8 and the dictionary has no "Translate";
    // otherwise as Latin-1 bytes through an identity "Translate" (words with
    // a character above 255 are then left out).
    bool utf8 = false;
    // The WordIndex samples are written filled in; otherwise as zeros that
    // the lookup fills on first use.
    bool fill_index = true;
    std::string source;  // named in the program's heading
};

struct SpellDictReport {
    size_t words = 0;    // records written
    size_t skipped = 0;  // words left out: too long or not encodable
};

// The words of a list: one a line (LF or CR LF), blank lines dropped.
std::vector<std::string> SpellDict_ReadList(const std::string& text);

// Writes both files. False with *error set when a file cannot be written.
bool SpellDict_Write(const std::vector<std::string>& words_utf8, const std::string& word_path,
                     const std::string& program_path, const SpellDictOptions& options,
                     SpellDictReport* report, std::string* error);
