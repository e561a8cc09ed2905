// The checker's case rules, dictionary lookups (arrays, procedures of the
// scripts, the word-file lookup with and without its sample cache),
// malformed dictionaries, the corrections and the operators.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/positions.h"
#include "editor/tex_line_parser.h"
#include "editor/spell_wordfile.h"
#include "editor/tests/spell_kernel_test.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"
#include "build_paths.h"

namespace spelltest {
namespace {

// Covers the ways a word can be listed: lower case, capitalised, mixed, all capitals, with an
// accent and with an apostrophe. "the" and "cat" are there for the split correction.
const std::vector<std::string> kWords = {"hello", "help", "hell", "yellow", "the", "cat", "at", "he",
                                         "Paris", "McDonald", "NASA", "café", "don't", "a"};

bool has(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

using SpellCheck = SpellTest;

// Words are tried as written and then in the other forms their case allows. "PARIS" passes through
// "Paris", but "MCDONALD" fails because neither "mcdonald" nor "Mcdonald" is listed, and "Nasa"
// fails because "nasa" is not.
TEST_F(SpellCheck, CaseRules) {
    spell_dictionary = Build(kWords);
    struct Case {
        const char* word;
        int correct;
    } cases[] = {
        {"hello", 1},    {"Hello", 1},    {"HELLO", 1},     // lower form known
        {"hELLO", 0},    {"HeLLo", 0},    {"heLlo", 0},     // mixed case never
        {"Paris", 1},    {"PARIS", 1},    {"paris", 0},     // capitalised form known
        {"McDonald", 1}, {"MCDONALD", 0}, {"Mcdonald", 0},  // only as listed
        {"NASA", 1},     {"Nasa", 0},     {"nasa", 0},
        {"café", 1},     {"Café", 1},     {"CAFÉ", 1},      // Latin-1 letters
        {"don't", 1},    {"DON'T", 1},    {"helo", 0},
        {"x", 1},        {"Q", 1},                          // shorter than SpellMinWordLen
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.word), c.correct) << c.word;
}

TEST_F(SpellCheck, MinimumLengthAndLongWords) {
    // No dictionary: every word of two codes or more is unknown.
    EXPECT_EQ(Check("a"), 1);
    EXPECT_EQ(Check("ab"), 0);
    // Three codes are now below the minimum, so "abc" is accepted although there is still no
    // dictionary to find it in.
    spell_params.min_word_len = 4;
    EXPECT_EQ(Check("abc"), 1);
    spell_params.min_word_len = 2;
    // A word of 128 codes is misspelled without a lookup that could fault.
    std::string longest(127, 'a'), too_long(128, 'a');
    // 127 codes is the longest word that can be found; the dictionary holds exactly that one.
    spell_dictionary = Build({longest});
    EXPECT_EQ(Check(longest), 1);
    EXPECT_EQ(Check(too_long), 0);
    // Capitals make the checker consider other case forms as well, and the length limit must hold
    // there too.
    EXPECT_EQ(Check(std::string(128, 'A')), 0);
}

// An array is searched in order, and the member that knows the word is moved to the front, so that
// the next lookup starts with it. The test compares dictionary pointers to see which member stands
// where.
TEST_F(SpellCheck, ArrayMovesTheFinderToTheFront) {
    PSObject first = Build({"alpha"}), second = Build({"beta"});
    PSObject array = PS_newarray(2);
    array.value.array[0] = first;
    array.value.array[1] = second;
    spell_dictionary = array;
    EXPECT_TRUE(Lookup("alpha"));
    EXPECT_EQ(array.value.array[0].value.dict, first.value.dict);
    // Found in the second place, so the order changes from first, second to second, first.
    EXPECT_TRUE(Lookup("beta"));
    EXPECT_EQ(array.value.array[0].value.dict, second.value.dict);
    EXPECT_EQ(array.value.array[1].value.dict, first.value.dict);
    EXPECT_FALSE(Lookup("gamma"));
    // A word that no member knows leaves the order alone.
    EXPECT_EQ(array.value.array[0].value.dict, second.value.dict);
}

// Dictionaries whose LookupWord is a procedure of the script.
TEST_F(SpellCheck, ScriptProcedures) {
    ASSERT_EQ(Run("/Known 4 dict def Known (word) true put Known (other) 1 put"), 0);
    // The procedure finds the word on the operand stack and leaves its answer there. A boolean or
    // a number can say that the word is known; further operands are dropped with a warning, and an
    // empty stack is reported and counts as unknown. A string or an error inside the procedure
    // also means unknown.
    struct Case {
        const char* procedure;
        bool known;
        const char* message;  // expected among the messages, or empty
    } cases[] = {
        {"{ Known exch known }", true, ""},
        {"{ Known exch 2 copy known { get } { pop pop 0 } ifelse }", true, ""},
        {"{ pop 1 2 }", true, "HL-WARNING: discard garbage after accesing dictionaries"},
        {"{ pop }", false, "HL-WARNING: There is discarted material - IT IS BAD"},
        {"{ pop clear }", false, "HL-WARNING: There is discarted material - IT IS BAD"},
        {"{ pop (text) }", false, ""},
        {"{ pop nosuchname }", false, ""},
        {"{ pop userdict begin true }", true, ""},
        // A procedure that checks another word keeps its own.
        {"{ dup (word) eq { (zzz) checkword pop } if Known exch known }", true, ""},
    };
    for (const Case& c : cases) {
        messages().clear();
        spell_dictionary = Leave("1 dict dup /LookupWord " + std::string(c.procedure) + " put");
        ASSERT_EQ(PS_typeof(spell_dictionary), PS_DICT);
        // Taken before the lookup because the procedures may unbalance both stacks: one clears the
        // operands and another leaves userdict open with begin. The lookup has to restore both
        // depths.
        int depth = PS_ocount, dicts = PS_dictcount;
        EXPECT_EQ(Lookup("word"), c.known) << c.procedure;
        EXPECT_EQ(PS_ocount, depth) << c.procedure;
        EXPECT_EQ(PS_dictcount, dicts) << c.procedure;
        // An empty string here means that the messages are not looked at, not that there must be
        // none.
        if (*c.message) {
            EXPECT_TRUE(messages().contains(c.message)) << c.procedure;
        }
    }
}

TEST_F(SpellCheck, TranslateMapsCodesModuloItsLength) {
    // A two-byte table folds every code onto 'a' or 'b'.
    spell_dictionary = Leave("3 dict dup /Translate (ab) put dup /LookupWord { (abab) eq } put");
    EXPECT_TRUE(Lookup("bcbc"));   // even codes -> 'a', odd codes -> 'b'
    EXPECT_TRUE(Lookup("dede"));
    // "a" (97) and "c" (99) are both odd, so the word becomes "bbbb" and does not match.
    EXPECT_FALSE(Lookup("acac"));
}

// Each program damages one key of an otherwise good dictionary. The lookup must name the problem
// in a message and answer that the word is unknown, except for WordGap, which has a usable
// default.
TEST_F(SpellCheck, MalformedDictionariesWarnAndAnswerUnknown) {
    struct Case {
        const char* program;
        const char* message;
    } cases[] = {
        {"dup /Translate () put", "WARNING: empty `Translate' string in dictionary"},
        {"dup /Translate 5 put", "WARNING: incorrect type of `Translate' key in dictionary"},
        {"dup /DictFile undef", "WARNING: missing or invalid type of DictFile, skip dictionary"},
        {"dup /FileIndex 3 put", "WARNING: missing or invalid type of FileIndex, skip dictionary"},
        {"dup /FileIndex [0 0 0 0 (x) (y) 9] put", "WARNING: invalid type of entries in FileIndex, skip dictionary"},
        {"dup /WordGap (1) put", "WARNING: missing or invalid type of WordGap, assume = 1"},
    };
    for (const Case& c : cases) {
        // Built anew for every case, since the program changes the dictionary in place.
        PSObject dict = Build({"ab", "cd", "abc", "hello"});
        PS_push(dict);
        ASSERT_EQ(Run(c.program), 0) << c.program;
        // The programs work on a dup, so the dictionary itself is still on the stack and is popped
        // here.
        spell_dictionary = PS_ostack[--PS_ocount];
        messages().clear();
        bool known = Lookup("hello");
        EXPECT_TRUE(messages().contains(c.message)) << c.program;
        // A wrong WordGap is only assumed to be 1.
        EXPECT_EQ(known, std::string(c.program).find("WordGap") != std::string::npos) << c.program;
        // "Hello" is found through its lower form, so the checker must give the same answer as the
        // plain lookup above.
        EXPECT_EQ(Check("Hello"), known ? 1 : 0);
    }
}

// The sample cache: absent, all zeros, filled by the writer and filled by
// use give the same answers; a sample filled by use holds what the writer
// would have put there.
TEST_F(SpellCheck, WordIndexModesAgree) {
    std::vector<std::string> words;
    // Gives 26 * 13 * 8 = 2704 words: three letters long for first letters before "m", four
    // letters long with an "s" added from there on. Two lengths are needed so that more than one
    // part of the index is used.
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; b += 2)
            for (char c = 'b'; c <= 'y'; c += 3) words.push_back(std::string{a, b, c} + (a < 'm' ? "" : "s"));
    SpellDictOptions lazy;
    lazy.fill_index = false;
    PSObject filled = Build(words), zeros = Build(words, lazy), absent = Build(words, lazy);
    PS_undef(absent.value.dict, PS_intern("WordIndex", 1));
    std::vector<std::string> probes = words;
    // Puts "z" in the third place, where no listed word has it. Each probe is therefore unknown,
    // yet has the same length and the same first two letters as a listed word.
    for (const std::string& w : words) probes.push_back(w.substr(0, 2) + "z" + w.substr(3));
    // "aaa" sorts before the first word of its length, "zzzz" after the last one of its length,
    // and "a" has a length that does not occur in the list.
    probes.push_back("aaa");
    probes.push_back("zzzz");
    probes.push_back("a");
    // This loop must come before the comparison of samples, because its lookups are what fills the
    // index that started as zeros.
    for (PSObject* dict : {&filled, &zeros, &absent}) {
        spell_dictionary = *dict;
        std::set<std::string> list(words.begin(), words.end());
        for (const std::string& p : probes) EXPECT_EQ(Lookup(p), list.count(p) == 1) << p;
    }
    const PSObject* a = PS_lookup(filled.value.dict, PS_intern("WordIndex", 1));
    const PSObject* b = PS_lookup(zeros.value.dict, PS_intern("WordIndex", 1));
    ASSERT_TRUE(a && b);
    for (uint32_t length = 3; length <= 4; ++length) {
        const PSObject& sa = a->value.array[length];
        const PSObject& sb = b->value.array[length];
        ASSERT_EQ(sa.length, sb.length);
        ASSERT_GT(sa.length, 0u);
        // No sample is skipped as unfilled here: every listed word has been looked up, so all of
        // them must be present and equal.
        for (uint32_t k = 0; k < sa.length; k += length)
            EXPECT_EQ(std::string(sb.value.string + k, length), std::string(sa.value.string + k, length));
    }
}

TEST_F(SpellCheck, TooFewSamplesFallBackToTheFile) {
    std::vector<std::string> words;
    // Words "w1000" to "w1399", all five bytes long and in sorted order. With one byte of gap they
    // take 400 * 6 = 2400 bytes of the word file.
    for (int i = 0; i < 400; ++i) words.push_back("w" + std::to_string(1000 + i));
    PSObject dict = Build(words);
    // This is a copy of the string object. Shortening it changes nothing in the dictionary until
    // it is stored back below.
    PSObject samples = PS_lookup(dict.value.dict, PS_intern("WordIndex", 1))->value.array[5];
    samples.length = 5;  // one sample for 400 records of 6 bytes
    PS_lookup(dict.value.dict, PS_intern("WordIndex", 1))->value.array[5] = samples;
    spell_dictionary = dict;
    // The last word is the farthest from the only sample. The stretch to search is longer than the
    // lookup expects, so it warns, but it must still find the word in the file.
    EXPECT_TRUE(Lookup("w1399"));
    EXPECT_TRUE(messages().contains("WARNING: Too long buffer "));
    // Sorts right after the last word, so the search must stop at the end of the records without a
    // match.
    EXPECT_FALSE(Lookup("w1400"));
    EXPECT_TRUE(Lookup("w1000"));
}

// A word file closed and another one opened under the same name, as when
// a dictionary is set again after its file was made anew: the lookups
// read the new file, not what was kept of the old one.
TEST_F(SpellCheck, AWordFileOpenedAgainIsReadAgain) {
    // Both files get this same name, so the name cannot tell them apart.
    const std::string base =
        std::filesystem::temp_directory_path().string() + "/spelltest-again-" + std::to_string(getpid());
    auto open = [&](const std::vector<std::string>& words) {
        SpellDictReport report;
        std::string error;
        // Samples left to the lookup: the words are read from the file.
        SpellDictOptions lazy;
        lazy.fill_index = false;
        EXPECT_TRUE(SpellDict_Write(words, base + ".wrd", base + ".ps", lazy, &report, &error)) << error;
        return Leave("(" + base + ".wrd) (r) file (" + base + ".ps) run");
    };
    spell_dictionary = open({"alpha", "gamma"});
    EXPECT_TRUE(Lookup("alpha"));
    EXPECT_FALSE(Lookup("delta"));
    PS_push(spell_dictionary);
    // The first file is closed before the second is written. The program also uses up the
    // dictionary pushed above, so the stack is level again.
    ASSERT_EQ(Run("/DictFile get closefile"), 0);
    // Has as many words of the same length as the first list, so the layout is the same and only
    // the contents differ. Anything kept from the old file would show up as "alpha" still being
    // found.
    spell_dictionary = open({"delta", "gamma"});
    EXPECT_TRUE(Lookup("delta"));
    EXPECT_FALSE(Lookup("alpha"));
    std::remove((base + ".wrd").c_str());
    std::remove((base + ".ps").c_str());
}

TEST_F(SpellCheck, UTF8DictionaryWithoutTranslate) {
    SpellDictOptions utf8;
    utf8.utf8 = true;
    spell_dictionary = Build({"naïve", "Ωmega", "plain"}, utf8);
    // A UTF-8 dictionary is written without a Translate table, so words are not mapped onto a
    // one-byte alphabet before the lookup.
    EXPECT_FALSE(PS_lookup(spell_dictionary.value.dict, PS_intern("Translate", 1)));
    EXPECT_EQ(Check("naïve"), 1);
    // 0xCF is lowered to 0xEF by the fixture's tables, which gives the listed form.
    EXPECT_EQ(Check("NAÏVE"), 1);
    // The first code is above 0xFF, where the fixture sets no case mapping; the word is found as
    // it is written.
    EXPECT_EQ(Check("Ωmega"), 1);
    EXPECT_EQ(Check("naive"), 0);
    // Corrections of a UTF-8 dictionary take letters from its bit set.
    std::vector<std::string> c = Corrections("naive");
    // Replacing "i" by "ï" needs a letter that the misspelling does not contain, so it can only
    // come from the dictionary's own letters.
    EXPECT_TRUE(has(c, "naïve"));
}

// ---- Corrections ----

TEST_F(SpellCheck, CandidatesOfEachGenerator) {
    spell_dictionary = Build(kWords);
    // Each misspelling is one edit away from the word expected. Other edits may give further
    // candidates, so the test asks only that the expected one is among them and that none comes
    // twice.
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"helo", "hello"},    // insertion
        {"hlelo", "hello"},   // transposition
        {"helllo", "hello"},  // deletion
        {"hallo", "hello"},   // substitution
        {"thecat", "the cat"},  // split
        {"cafe", "café"},     // a Latin-1 letter of the alphabet
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = Corrections(c.word);
        EXPECT_TRUE(has(got, c.expected)) << c.word;
        std::set<std::string> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), got.size()) << c.word;
    }
    // Deleting either h gives "hello": offered once.
    std::vector<std::string> got = Corrections("hhello");
    EXPECT_EQ(std::count(got.begin(), got.end(), "hello"), 1);
}

TEST_F(SpellCheck, CandidatesTakeTheCaseOfTheWord) {
    spell_dictionary = Build(kWords);
    // Capitalised and all-capital misspellings pass their case on to the candidates. A lower-case
    // one still gets the form that is listed: "pariss" gives "Paris" and "nasaa" gives "NASA".
    struct Case {
        const char* word;
        const char* expected;
    } cases[] = {
        {"Helo", "Hello"}, {"HELO", "HELLO"}, {"Pari", "Paris"}, {"PARI", "PARIS"}, {"pariss", "Paris"},
        {"nasaa", "NASA"}, {"McDonaldd", "McDonald"},
    };
    for (const Case& c : cases) EXPECT_TRUE(has(Corrections(c.word), c.expected)) << c.word;
    // Holds for every candidate, not just for the one expected above.
    for (const std::string& candidate : Corrections("Helo")) EXPECT_TRUE(candidate[0] >= 'A' && candidate[0] <= 'Z') << candidate;
}

TEST_F(SpellCheck, CorrectionLimits) {
    spell_dictionary = Build(kWords);
    // Two letters outside the alphabet: nothing from this dictionary.
    EXPECT_TRUE(Corrections("hel\xc3\xb7\xc3\x97o").empty());
    // A single letter outside the alphabet can still be repaired by one edit: replacing it by "l"
    // gives "hello".
    EXPECT_FALSE(Corrections("hel\xc3\x97o").empty());
    // Words the 96-code edit buffers cannot hold get nothing and do not fault.
    EXPECT_TRUE(Corrections(std::string(95, 'a')).empty());
    EXPECT_TRUE(Corrections(std::string(200, 'h')).empty());
    // One code shorter than the length refused above. The listed word differs from it only in the
    // last letter, so a single substitution must reach it.
    std::string near(94, 'a');
    spell_dictionary = Build({near.substr(0, 93) + "b"});
    EXPECT_TRUE(has(Corrections(near), near.substr(0, 93) + "b"));
}

TEST_F(SpellCheck, MalformedCorrectionDictionaries) {
    // CharSet may be a procedure that is run to get the value: one here returns a string of the
    // wrong size and another raises an error. Removing Translate makes the corrections read
    // CharSet as a set of bits and not as a list of letters. In every case the dictionary is to be
    // passed over without candidates.
    struct Case {
        const char* program;
        const char* message;
    } cases[] = {
        {"dup /CharSet undef", "INFO: There is no CharSet, ignore dictionary"},
        {"dup /CharSet (abc) put", "ERROR: Invalid CharSet type/size, ignore dictionary"},
        {"dup /Translate () put", "WARNING: empty `Translate' string in dictionary"},
        {"dup /Translate /x put", "WARNING: incorrect type of `Translate' key in dictionary"},
        {"dup /Translate undef dup /CharSet { 10 string } put", "Corrections-WARNING: Incorrect type/size of CharSetBits"},
        {"dup /Translate undef dup /CharSet (x) put", "ERROR: Invalid CharSet type/size, ignore dictionary"},
        {"dup /Translate undef dup /CharSet { nosuchname } put", ""},
    };
    for (const Case& c : cases) {
        PS_push(Build(kWords));
        ASSERT_EQ(Run(c.program), 0) << c.program;
        spell_dictionary = PS_ostack[--PS_ocount];
        // Clears what building the dictionary may have posted, so that only messages of the
        // corrections are matched.
        messages().clear();
        int depth = PS_ocount;
        EXPECT_TRUE(Corrections("helo").empty()) << c.program;
        EXPECT_EQ(PS_ocount, depth);
        if (*c.message) {
            EXPECT_TRUE(messages().contains(c.message)) << c.program;
        }
    }
}

// Lookups move array members to the front while their corrections run;
// each member still gives its corrections once.
TEST_F(SpellCheck, ArrayCorrectionsWalkEveryMemberOnce) {
    SpellDictOptions utf8;
    utf8.utf8 = true;
    // The first member's letters make "help", which only the second knows.
    PSObject first = Build({"hello", "hp"}, utf8), second = Build({"help"}, utf8);
    // The counters live in userdict, and the procedures below name userdict when they store into
    // them, because another dictionary may be on top while they run.
    ASSERT_EQ(Run("/RunsA 0 def /RunsB 0 def"), 0);
    PS_push(first);
    // Moves the real bit set to BitsA and puts a procedure in its place that counts its runs and
    // then returns the set. The put uses up the dictionary, so the stack is empty again
    // afterwards.
    ASSERT_EQ(Run("dup /CharSet get /BitsA exch def /CharSet { userdict /RunsA RunsA 1 add put BitsA } put"), 0);
    PS_push(second);
    ASSERT_EQ(Run("dup /CharSet get /BitsB exch def /CharSet { userdict /RunsB RunsB 1 add put BitsB } put"), 0);
    PSObject array = PS_newarray(2);
    array.value.array[0] = first;
    array.value.array[1] = second;
    spell_dictionary = array;
    std::vector<std::string> got = Corrections("helo");
    EXPECT_TRUE(has(got, "hello"));
    EXPECT_TRUE(has(got, "help"));
    // Finding "help" moved the second member to the front, which shows that the order really
    // changed while the corrections were walking the array.
    EXPECT_EQ(array.value.array[0].value.dict, second.value.dict);
    ASSERT_EQ(Run("RunsA RunsB"), 0);
    // RunsA lies below RunsB. A count of 0 would mean a member was missed after the move, and 2
    // that it was visited twice.
    EXPECT_EQ(PS_ostack[PS_ocount - 2].value.integer, 1);
    EXPECT_EQ(PS_ostack[PS_ocount - 1].value.integer, 1);
}

// ---- Operators ----

TEST_F(SpellCheck, Operators) {
    spell_dictionary = Build(kWords);
    // D keeps the dictionary under a name for the programs further down, some of which run after
    // the current one has been replaced.
    ASSERT_EQ(Run("/D currentspelldict def (Hello) checkword (hELLO) checkword (x) checkword"), 0);
    ASSERT_EQ(PS_ocount, 3);
    EXPECT_TRUE(PS_ostack[0].value.word);
    EXPECT_FALSE(PS_ostack[1].value.word);
    EXPECT_TRUE(PS_ostack[2].value.word);
    // The checks index the stack from its bottom, so it is emptied between the programs.
    PS_ocount = 0;
    // The procedure ends the enumeration with exit; nothing is raised.
    ASSERT_EQ(Run("/N 0 def (Helo) () { pop /N N 1 add def exit } correctionforall N"), 0);
    EXPECT_EQ(PS_ocount, 1);
    EXPECT_EQ(PS_ostack[0].value.integer, 1);
    PS_ocount = 0;
    // The same count without exit shows that there was more than one candidate to stop before.
    ASSERT_EQ(Run("/N 0 def (Helo) () { pop /N N 1 add def } correctionforall N"), 0);
    EXPECT_GT(PS_ostack[0].value.integer, 1);
    PS_ocount = 0;
    // Shorter than SpellMinWordLen: the procedure is never called.
    ASSERT_EQ(Run("(h) () { /called true def } correctionforall /called where"), 0);
    EXPECT_FALSE(PS_ostack[0].value.word);
    PS_ocount = 0;
    // Unicode words get unicode candidates.
    PSObject word = PS_make(PS_UNICODESTRING, 4);
    // The string object only points at these codes, so they are static and outlive the statement.
    // The length of 4 counts codes, not bytes.
    static uint16_t helo[] = {'h', 'e', 'l', 'o'};
    word.value.unicode = helo;
    PS_push(word);
    // The empty procedure leaves its candidates on the stack, where their type can be examined.
    ASSERT_EQ(Run("() { } correctionforall"), 0);
    ASSERT_GT(PS_ocount, 0);
    EXPECT_EQ(PS_typeof(PS_ostack[0]), PS_UNICODESTRING);
    PS_ocount = 0;
    // The word-file lookup runs in the dictionary on top of the stack.
    ASSERT_EQ(Run("D begin (hello) RadEruDIC.LookupWord (hellp) RadEruDIC.LookupWord end"), 0);
    EXPECT_TRUE(PS_ostack[0].value.word);
    EXPECT_FALSE(PS_ostack[1].value.word);
    PS_ocount = 0;
    // Set to null first, so that the successful lookup afterwards must come from the dictionary
    // that setspelldict installs.
    spell_dictionary = PS_make_null();
    ASSERT_EQ(Run("D setspelldict currentspelldict D eq (hello) checkword"), 0);
    EXPECT_EQ(PS_ocount, 2);
    EXPECT_TRUE(PS_ostack[0].value.word);
    EXPECT_TRUE(PS_ostack[1].value.word);
    PS_ocount = 0;
    // A number is refused with typecheck, and the operand is put back. The stack then holds the
    // answer of checkword, the 5, the true from stopped and the error name, four in all.
    ASSERT_EQ(Run("[D] setspelldict (hello) checkword { 5 setspelldict } stopped $error /errorname get"), 0);
    ASSERT_EQ(PS_ocount, 4);
    EXPECT_TRUE(PS_ostack[0].value.word);
    EXPECT_EQ(PS_ostack[1].value.integer, 5);
    EXPECT_TRUE(PS_ostack[2].value.word);
    EXPECT_STREQ(PS_namestring(static_cast<int32_t>(PS_ostack[3].value.word)), "typecheck");
}

TEST_F(SpellCheck, SetSpellParams) {
    // With just a number after the mark, the flags keep the values they start with: 1, 0 and 1.
    // The rows that end in an error expect all four values unchanged, so the operator must check
    // its operands before it stores any of them.
    struct Case {
        const char* program;
        int32_t min_len, abbrevs, comments, highlighting;
        const char* error;  // empty: none
    } cases[] = {
        {"mark false true false 3 setspellparams", 3, 0, 1, 0, ""},
        {"mark 5 setspellparams", 5, 1, 0, 1, ""},
        {"mark 7 true false false true 4 setspellparams", 4, 1, 0, 0, ""},  // down to the mark
        {"mark (x) setspellparams", 2, 1, 0, 1, "typecheck"},
        {"true true true 4 setspellparams", 2, 1, 0, 1, "unmatchedmark"},
        {"true 4 setspellparams", 2, 1, 0, 1, "stackunderflow"},
        {"4 setspellparams", 2, 1, 0, 1, "stackunderflow"},
    };
    for (const Case& c : cases) {
        // Every case starts from the same values, otherwise the unchanged ones could not be told
        // from those left by the case before.
        spell_params.min_word_len = 2;
        tex_spellparams = TeXSpellParams{};
        PS_ResetStacks();
        // Inside stopped an error does not end the run; it shows as a true on top of the stack.
        std::string text = std::string("{ ") + c.program + " } stopped";
        ASSERT_EQ(Run(text), 0);
        bool failed = PS_ostack[PS_ocount - 1].value.word;
        EXPECT_EQ(failed, *c.error != 0) << c.program;
        EXPECT_EQ(spell_params.min_word_len, c.min_len) << c.program;
        EXPECT_EQ(tex_spellparams.handle_abbrevs, c.abbrevs) << c.program;
        EXPECT_EQ(tex_spellparams.comments, c.comments) << c.program;
        EXPECT_EQ(tex_spellparams.highlighting, c.highlighting) << c.program;
        if (!*c.error) {
            // Only the boolean from stopped remains, so the operator has removed everything down
            // to the mark and the mark itself.
            EXPECT_EQ(PS_ocount, 1) << c.program;
            continue;
        }
        ASSERT_EQ(Run("$error /errorname get"), 0);
        EXPECT_STREQ(PS_namestring(static_cast<int32_t>(PS_ostack[PS_ocount - 1].value.word)), c.error) << c.program;
    }
}

// The parameters reach the scripts by name, and the line parser checks
// its words through the checker.
TEST_F(SpellCheck, ParametersAndTheLineParser) {
    spell_dictionary = Build(kWords);
    ASSERT_EQ(Run("/SpellMinWordLen 6 setoptparam /SpellComments 1 setoptparam /SpellTarget getoptparam"), 0);
    // SpellTarget is read here without having been set by the program, so 1 is the value it has at
    // the start.
    EXPECT_EQ(PS_ostack[--PS_ocount].value.integer, 1);
    EXPECT_EQ(spell_params.min_word_len, 6);
    EXPECT_EQ(tex_spellparams.comments, 1);
    // Both values are put back before parsing. With a minimum length of 6, "wrld" and "Yelow"
    // would pass without being looked up.
    tex_spellparams.comments = 0;
    spell_params.min_word_len = 2;
    // The parser checks words through this pointer, so it must lead to the checker for the results
    // below to mean anything.
    ASSERT_EQ(tex_spellcheck, &Spell_CheckWord);
    std::string line = "Hello wrld, \\emph{yellow} Yelow";
    const uint8_t* attributes = Parse_TeXLine(line.data(), static_cast<int>(line.size()), 0, 0);
    ASSERT_NE(attributes, nullptr);
    // Takes the attribute at the first byte of the word. The search is case-sensitive, so "yellow"
    // is the argument of \emph and "Yelow" the last word.
    auto attribute_of = [&](const char* word) { return attributes[line.find(word)]; };
    EXPECT_EQ(attribute_of("Hello"), TEXATTR_WORD);
    EXPECT_EQ(attribute_of("wrld"), TEXATTR_MISSPELLED);
    EXPECT_EQ(attribute_of("yellow"), TEXATTR_WORD);
    EXPECT_EQ(attribute_of("Yelow"), TEXATTR_MISSPELLED);
}

// Dictionaries with random offsets, gaps and samples, and a truncated
// word file, answer without faulting.
TEST_F(SpellCheck, RandomlyDamagedDictionariesDoNotFault) {
    std::vector<std::string> words;
    // One to nine equal letters followed by the number, so the words are 2 to 12 bytes long and
    // many parts of the index are in use.
    for (int i = 0; i < 300; ++i) words.push_back(std::string(1 + i % 9, static_cast<char>('a' + i % 26)) + std::to_string(i));
    std::mt19937 random(6);
    for (int round = 0; round < 200; ++round) {
        PSObject dict = Build(words);
        PSDict* d = dict.value.dict;
        PSObject* index = PS_lookup(d, PS_intern("FileIndex", 1));
        PSObject* samples = PS_lookup(d, PS_intern("WordIndex", 1));
        ASSERT_TRUE(index && samples);
        // About a third of the offsets become a number from -2^30 to 2^30 - 1, so they may be
        // negative or far past the end. The subtraction is done in 64 bits so that it can go below
        // zero.
        for (uint32_t k = 0; k < index->length; ++k)
            if (random() % 3 == 0) index->value.array[k] = PS_make_int(static_cast<int32_t>(static_cast<int64_t>(random() % 0x80000000u) - (1 << 30)));
        for (uint32_t k = 0; k < samples->length; ++k) {
            PSObject& sample = samples->value.array[k];
            if (PS_typeof(sample) != PS_STRING) continue;
            // Samples are only ever shortened, down to nothing at times. A greater length would
            // claim bytes that the string does not have, and the loop below would write to them.
            if (random() % 3 == 0) sample.length = static_cast<uint32_t>(random() % (sample.length + 1));
            for (uint32_t b = 0; b < sample.length; ++b)
                if (random() % 5 == 0) sample.value.string[b] = static_cast<char>(random());
        }
        // Half of the rounds get a gap from -100 to 499, so it may be negative or larger than the
        // words themselves.
        if (random() % 2) Define(dict, "WordGap", PS_make_int(static_cast<int32_t>(random() % 600) - 100));
        // The largest 32-bit integer, in about one round of eight, tries the sums of word length
        // and gap at the edge of overflow.
        if (random() % 8 == 0) Define(dict, "WordGap", PS_make_int(0x7FFFFFFF));
        spell_dictionary = dict;
        for (int probe = 0; probe < 20; ++probe) {
            std::string w(1 + random() % 12, 'a');
            for (char& c : w) c = static_cast<char>('a' + random() % 26);
            // The answer does not matter with damaged data; what counts is that the call returns.
            Check(w);
        }
        Corrections("b1");
        PS_push(dict);
        // Every round opens a word file, so it is closed here and 200 of them do not pile up.
        ASSERT_EQ(Run("/DictFile get closefile"), 0);
    }
    // The word file ends before the offsets say.
    PSObject dict = Leave("(" + std::string(PELLIX_SOURCE_DIR) + "/README.md) (r) file "
                          "4 dict begin /DictFile exch def /WordGap 1 def /FileIndex [0 100 5000 900000000] def "
                          "/LookupWord { RadEruDIC.LookupWord } def currentdict end");
    // An ordinary text file serves as the word file, with a last offset of 900000000 that lies far
    // past its end. The lookups must treat what they cannot read as not found.
    ASSERT_EQ(PS_typeof(dict), PS_DICT);
    spell_dictionary = dict;
    EXPECT_EQ(Check("zz"), 0);
    EXPECT_EQ(Check("zzz"), 0);
}

TEST_F(SpellCheck, WriterLeavesOutWhatCannotBeLookedUp) {
    SpellDictReport report;
    std::string error;
    std::string base = ::testing::TempDir() + "/writer-" + std::to_string(getpid());
    // Without UTF-8 the word with the Greek letter cannot be stored, and 128 codes is one over the
    // longest word that can be found, which makes two skipped. With UTF-8 only the long one is
    // skipped.
    struct Case {
        bool utf8;
        size_t words, skipped;
    } cases[] = {{false, 3, 2}, {true, 4, 1}};
    for (const Case& c : cases) {
        SpellDictOptions options;
        options.utf8 = c.utf8;
        // Mixes both kinds of line end, an empty line and a repeated word. The expected counts
        // show that neither the empty line nor the second "plain" is taken as a word or as
        // skipped.
        std::vector<std::string> list = SpellDict_ReadList("plain\r\ncafé\n\nΩmega\nplain\nzebra\n" + std::string(128, 'x') + "\n");
        ASSERT_TRUE(SpellDict_Write(list, base + ".wrd", base + ".ps", options, &report, &error));
        EXPECT_EQ(report.words, c.words);
        EXPECT_EQ(report.skipped, c.skipped);
    }
    // The directory does not exist, so the writer must fail and name the path in its error text.
    EXPECT_FALSE(SpellDict_Write({"a"}, "/nonexistent/dir/x.wrd", base + ".ps", {}, &report, &error));
    EXPECT_NE(error.find("/nonexistent/dir/x.wrd"), std::string::npos);
}

}  // namespace
}  // namespace spelltest
