// Fixture of the spelling tests: an interpreter started with the spelling
// operators, Latin-1 case tables, captured messages, and dictionaries built
// from word lists by the dictionary writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/spell.h"
#include "editor/spell_dictfile.h"
#include "ps/object.h"

namespace spelltest {

// Messages posted while the fixture runs (the first 2000 kept; all counted).
struct Messages {
    std::vector<std::string> lines;
    size_t count = 0;
    bool contains(const std::string& text) const;
    void clear() { lines.clear(), count = 0; }
};
Messages& messages();

// The codes of a UTF-8 text (Latin-1 and the BMP).
std::vector<uint16_t> Codes(const std::string& utf8);
// The UTF-8 text of codes.
std::string Text(const std::vector<uint16_t>& codes);

class SpellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs PostScript text; returns the error id or 0.
    static int32_t Run(const std::string& text);
    // Builds a dictionary from the words with the writer and returns it
    // (its word file stays open for the rest of the program).
    static PSObject Build(const std::vector<std::string>& words, const SpellDictOptions& options = {});
    // The dictionary that the program text leaves on the stack, or null.
    static PSObject Leave(const std::string& text);
    static void Define(PSObject dict, const char* key, const PSObject& value);

    int Check(const std::string& word);
    bool Lookup(const std::string& word);
    // The candidates correctionforall offers for a word, in order.
    std::vector<std::string> Corrections(const std::string& word);
};

}  // namespace spelltest
