// The spelling checker over Debian's American English word list
// (/usr/share/dict/american-english, package wamerican), with hunspell as
// the oracle of the case rules (package hunspell).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/positions.h"
#include "editor/tests/spell_kernel_test.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "build_paths.h"

namespace spelltest {
namespace {

const char* kList = "/usr/share/dict/american-english";

// Read at the first call and kept for the later tests. An empty result is not remembered: the next
// call would read the file again.
std::vector<std::string>& list_words() {
    static std::vector<std::string> words;
    if (words.empty()) {
        std::ifstream in(kList, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        words = SpellDict_ReadList(text.str());
    }
    return words;
}

// Maps code by code, not byte by byte, so that accented letters change case too. The tables must
// have been set by SetUp before this is called.
std::string lower(const std::string& w) { return Text([&] { auto c = Codes(w); for (auto& x : c) x = spell_lccode()[x]; return c; }()); }
std::string upper(const std::string& w) { return Text([&] { auto c = Codes(w); for (auto& x : c) x = spell_uccode()[x]; return c; }()); }
// Lowers the whole word first, so "McDONALD" becomes "Mcdonald" and does not keep its inner
// capitals.
std::string capitalised(const std::string& w) {
    auto c = Codes(lower(w));
    if (!c.empty()) c[0] = spell_uccode()[c[0]];
    return Text(c);
}

// One edit of a word with a letter of a-z: not necessarily a non-word.
std::string one_edit(const std::string& word, std::mt19937& random) {
    // Edits codes, so an accented letter is removed or replaced whole. The word must not be empty,
    // since a replacement picks one of its positions.
    std::vector<uint16_t> c = Codes(word);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    uint16_t letter = static_cast<uint16_t>('a' + pick(26));
    switch (pick(4)) {
    case 0:
        // There is one more place to insert than there are letters; the last one appends.
        c.insert(c.begin() + static_cast<long>(pick(c.size() + 1)), letter);
        break;
    case 1:
        // Erasing the only letter would leave an empty word, so a one-letter word grows instead.
        if (c.size() > 1) c.erase(c.begin() + static_cast<long>(pick(c.size())));
        else c.push_back(letter);
        break;
    case 2:
        c[pick(c.size())] = letter;
        break;
    default:
        if (c.size() > 1) {
            // Stops at the last but one letter so that its right neighbour exists: for five
            // letters the result is 0 to 3.
            size_t at = pick(c.size() - 1);
            std::swap(c[at], c[at + 1]);
        } else {
            c.push_back(letter);
        }
    }
    return Text(c);
}

class SpellPeer : public SpellTest {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, so nothing below it runs when the list is missing.
        if (access(kList, R_OK) != 0) GTEST_SKIP() << kList << " missing (Debian package wamerican)";
        SpellTest::SetUp();
        // The list is UTF-8: strings are decoded as the editor does for UTF-8 buffers.
        buf_displaymapping[256] = BUF_ENCODING_UTF8;
    }
    void TearDown() override {
        buf_displaymapping[256] = 0;
        SpellTest::TearDown();
    }
};

// Looks up the same words in three dictionaries that differ only in their sample cache: filled by
// the writer, left as zeros for the lookups to fill, and removed altogether. The answers must not
// depend on it.
TEST_F(SpellPeer, EveryWordFoundAndNonWordsNotWithEachWordIndex) {
    const std::vector<std::string>& words = list_words();
    // Keeps a truncated list from passing unnoticed, and keeps the modulo below from dividing by
    // zero.
    ASSERT_GT(words.size(), 50000u);
    std::set<std::string> known(words.begin(), words.end());
    // The fixed seed picks the same words in each run over the same list, so a failure can be
    // repeated.
    std::mt19937 random(17);
    std::vector<std::string> non_words;
    while (non_words.size() < 10000) {
        std::string w = one_edit(words[random() % words.size()], random);
        // An edit can turn one word into another listed one, so only unlisted results are kept.
        if (!known.count(w)) non_words.push_back(w);
    }
    SpellDictOptions lazy;
    lazy.fill_index = false;
    PSObject filled = Build(words), zeros = Build(words, lazy), absent = Build(words, lazy);
    PS_undef(absent.value.dict, PS_intern("WordIndex", 1));
    const char* names[] = {"filled", "zeros", "absent"};
    PSObject* dicts[] = {&filled, &zeros, &absent};
    for (int d = 0; d < 3; ++d) {
        spell_dictionary = *dicts[d];
        // The counters go up inside the conditions below, for every wrong answer, but only the
        // first five of each kind are printed.
        size_t missed = 0, accepted = 0;
        for (const std::string& w : words)
            if (!Lookup(w) && ++missed <= 5) ADD_FAILURE() << names[d] << ": not found: " << w;
        for (const std::string& w : non_words)
            if (Lookup(w) && ++accepted <= 5) ADD_FAILURE() << names[d] << ": found: " << w;
        EXPECT_EQ(missed, 0u) << names[d];
        EXPECT_EQ(accepted, 0u) << names[d];
    }
    // The samples filled by use are the ones the writer fills in.
    const PSObject* a = PS_lookup(filled.value.dict, PS_intern("WordIndex", 1));
    const PSObject* b = PS_lookup(zeros.value.dict, PS_intern("WordIndex", 1));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->length, b->length);
    // Entry n of WordIndex holds the samples for words of n bytes, laid end to end: for length 3
    // they start at 0, 3, 6 and so on.
    for (uint32_t length = 1; length < a->length; ++length) {
        const PSObject& sa = a->value.array[length];
        const PSObject& sb = b->value.array[length];
        ASSERT_EQ(sa.length, sb.length);
        for (uint32_t k = 0; k < sb.length; k += length) {
            // A zero first byte marks a sample that no lookup has needed yet, so there is nothing
            // to compare.
            if (sb.value.string[k] == 0) continue;
            EXPECT_EQ(std::string(sb.value.string + k, length), std::string(sa.value.string + k, length));
        }
    }
}

// hunspell -l over the list as a flag-free .dic, on case variants of words
// of the list and of non-words.
TEST_F(SpellPeer, CheckwordAgreesWithHunspell) {
    if (system("hunspell -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "hunspell missing (Debian package hunspell)";
    const std::vector<std::string>& words = list_words();
    std::set<std::string> known(words.begin(), words.end());
    std::string dir = std::filesystem::temp_directory_path().string() + "/spellpeer-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    {
        // The inner block closes both streams, and so flushes them, before hunspell opens the
        // files. The word count has to be the first line of a .dic file.
        std::ofstream aff(dir + "/list.aff");
        aff << "SET UTF-8\nWORDCHARS '\n";
        std::ofstream dic(dir + "/list.dic");
        dic << words.size() << "\n";
        for (const std::string& w : words) dic << w << "\n";
    }
    std::mt19937 random(4);
    std::vector<std::string> variants;
    while (variants.size() < 20000) {
        std::string w = words[random() % words.size()];
        // One-letter words are below the checker's minimum length and pass without a lookup, so
        // comparing them would say nothing about the case rules.
        if (Codes(w).size() < 2) continue;
        if (random() % 4 == 0) w = one_edit(w, random);
        std::vector<uint16_t> mixed = Codes(w);
        // Each letter has one chance in three of becoming a capital, which mostly gives forms that
        // are neither lower, upper nor capitalised.
        for (size_t i = 0; i < mixed.size(); ++i)
            if (random() % 3 == 0) mixed[i] = spell_uccode()[mixed[i]];
        // The length is tested again because the edit may have cut a two-letter word to one
        // letter. The size test ends the list at exactly 20000 even in the middle of a group of
        // five.
        for (const std::string& v : {w, lower(w), upper(w), capitalised(w), Text(mixed)})
            if (Codes(v).size() >= 2 && variants.size() < 20000) variants.push_back(v);
    }
    {
        std::ofstream input(dir + "/input.txt");
        for (const std::string& v : variants) input << v << "\n";
    }
    // With -l hunspell prints only the words it rejects, so every variant missing from the output
    // counts as accepted.
    std::string command = "hunspell -i UTF-8 -d " + dir + "/list -l < " + dir + "/input.txt > " + dir + "/out.txt";
    ASSERT_EQ(system(command.c_str()), 0);
    std::set<std::string> rejected;
    {
        std::ifstream out(dir + "/out.txt");
        for (std::string line; std::getline(out, line);) rejected.insert(line);
    }
    std::filesystem::remove_all(dir);

    // The one rule of our own: an all-capital word is accepted only when it
    // is listed as it is, in lower case or capitalised; hunspell also takes
    // the all-capital form of a mixed-case entry ("MCDONALD" for "McDonald").
    auto our_capital_rule = [&](const std::string& v) {
        return v == upper(v) && !known.count(v) && !known.count(lower(v)) && !known.count(capitalised(v));
    };
    spell_dictionary = Build(words);
    size_t disagreements = 0, by_rule = 0;
    for (const std::string& v : variants) {
        bool ours = Check(v) == 1;
        bool theirs = !rejected.count(v);
        if (ours == theirs) continue;
        // The exception holds in one direction only: a word that we accept and hunspell rejects is
        // always a disagreement.
        if (!ours && theirs && our_capital_rule(v)) {
            ++by_rule;
            continue;
        }
        if (++disagreements <= 10) ADD_FAILURE() << v << ": ours " << ours << ", hunspell " << theirs;
    }
    EXPECT_EQ(disagreements, 0u);
    std::printf("%zu variants, %zu rejected by hunspell, %zu differ by the capital rule\n", variants.size(),
                rejected.size(), by_rule);
}

TEST_F(SpellPeer, CorrectionsOfOneEditMisspellings) {
    const std::vector<std::string>& words = list_words();
    std::set<std::string> known(words.begin(), words.end());
    spell_dictionary = Build(words);
    // Corrections hand out strings of the dictionary's bytes (Latin-1 here).
    buf_displaymapping[256] = 0;
    std::mt19937 random(500);
    int tested = 0, capitalised_tested = 0;
    while (tested < 500) {
        const std::string& original = words[random() % words.size()];
        // Lower-case originals give lower-case misspellings, so the original itself must be among
        // the candidates and not a form of it in other case.
        if (original != lower(original) || Codes(original).size() < 3) continue;
        std::string typo = one_edit(original, random);
        // A typo that happens to be a word is not counted, so the loop ends after 500 true
        // misspellings.
        if (known.count(typo)) continue;
        ++tested;
        std::vector<std::string> got = Corrections(typo);
        std::set<std::string> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), got.size()) << typo;
        EXPECT_TRUE(distinct.count(original)) << typo << " -> " << original;
        for (const std::string& c : got) {
            bool listed = known.count(c) > 0;
            size_t blank = c.find(' ');
            // A candidate with a blank is a split into two words, and each half must be listed by
            // itself.
            if (blank != std::string::npos) listed = known.count(c.substr(0, blank)) && known.count(c.substr(blank + 1));
            EXPECT_TRUE(listed) << typo << " -> " << c;
        }
        // Every fifth misspelling goes on to the capitalised check, which makes 500 / 5 = 100 of
        // them, the number expected after the loop.
        if (tested % 5 != 0) continue;
        // The capitalised misspelling gets capitalised candidates.
        ++capitalised_tested;
        std::string cap = capitalised(typo);
        std::vector<std::string> cap_got = Corrections(cap);
        EXPECT_TRUE(std::count(cap_got.begin(), cap_got.end(), capitalised(original))) << cap;
        for (const std::string& c : cap_got) {
            uint16_t first = Codes(c)[0];
            // Compares the first letter with its own capital, which also holds for a code that has
            // no other case.
            EXPECT_EQ(first, spell_uccode()[first]) << cap << " -> " << c;
            bool split = c.find(' ') != std::string::npos;
            // For splits only the capital at the start is checked. Any other candidate must be
            // listed as it stands or in lower case.
            EXPECT_TRUE(split || known.count(c) || known.count(lower(c))) << cap << " -> " << c;
        }
    }
    EXPECT_EQ(capitalised_tested, 100);
}

// The dictionary the build makes with mkspelldict for the installation.
TEST_F(SpellPeer, InstalledEnglishDictionary) {
    std::string base = std::string(PELLIX_BINARY_DIR) + "/texmf/Spell/american";
    if (access((base + ".wrd").c_str(), R_OK) != 0) GTEST_SKIP() << "spelldict_american not built";
    // The program leaves the dictionary on the stack, where setspelldict takes it.
    ASSERT_EQ(Run("(" + base + ".wrd) (r) file (" + base + ".ps) run setspelldict"), 0);
    struct Case {
        const char* word;
        int correct;
    } cases[] = {{"hello", 1}, {"Hello", 1}, {"HELLO", 1}, {"helo", 0}, {"Ångström", 1}, {"ÅNGSTRÖM", 1},
                 {"angstrom", 1}, {"ångstrom", 0}, {"zygote's", 1}, {"aardvark", 1}, {"Zyuganov", 1}, {"ZYUGANOV", 1}};
    for (const Case& c : cases) EXPECT_EQ(Check(c.word), c.correct) << c.word;
    // A warning fails the test even if all answers were right. The condition avoids reading the
    // first line of an empty log.
    EXPECT_EQ(messages().count, 0u) << (messages().lines.empty() ? "" : messages().lines[0]);
}

}  // namespace
}  // namespace spelltest
