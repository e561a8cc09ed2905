/*
 * Starts the interpreter, puts the checker into a known state and turns the words and scripts of
 * the spelling tests into calls on both. The interpreter is started once per suite, while stacks,
 * message log, dictionary, parameters and case tables are globals that tests change, so they are
 * set afresh before each test. Words are UTF-8 in the tests and become 16-bit codes on the way
 * into the checker. Dictionaries go through real files: the writer produces a word file and a
 * program, and running the program leaves the dictionary on the operand stack, where it is picked
 * up.
 */
#include "editor/tests/spell_kernel_test.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "editor/positions.h"
#include "editor/spell_ops.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace spelltest {

Messages& messages() {
    static Messages m;
    return m;
}

// Searches the kept lines only, so a message posted after the log is full is counted but cannot be
// found here.
bool Messages::contains(const std::string& text) const {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::vector<uint16_t> Codes(const std::string& utf8) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            codes.push_back(b);
            ++i;
        } else if (b < 0xE0) {
            // Two bytes carry 5 + 6 bits: "é" is C3 A9, which gives (0x03 << 6) | 0x29 = 0xE9.
            codes.push_back(static_cast<uint16_t>(((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
            i += 2;
        } else {
            codes.push_back(static_cast<uint16_t>(((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return codes;
}

std::string Text(const std::vector<uint16_t>& codes) {
    std::string out;
    for (uint16_t c : codes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

const char* texmf_files(const char* type, const char* name) {
    // Static because the returned pointer must outlive the call; the next call overwrites it.
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

// Either part may be null. Both are joined into one line so that a test can match text that runs
// across them.
int capture(const char* text, const char* suffix) {
    Messages& m = messages();
    ++m.count;
    if (m.lines.size() < 2000) m.lines.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 1;
}

// Latin-1 case: A-Z and the accented capitals 0xC0-0xDE but 0xD7 (the
// multiplication sign).
void set_latin1_case() {
    for (unsigned c = 0; c < 256; ++c) {
        uint16_t lower = static_cast<uint16_t>(c), upper = static_cast<uint16_t>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) lower = static_cast<uint16_t>(c + 32);
        // The lower-case range mirrors the capitals, leaving out 0xF7 (the division sign). 0xDF
        // and 0xFF are in neither range and map to themselves, as their capitals are not in
        // Latin-1.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) upper = static_cast<uint16_t>(c - 32);
        spell_lccode_8bit()[c] = spell_lccode()[c] = lower;
        spell_uccode_8bit()[c] = spell_uccode()[c] = upper;
    }
}

// Together with the process id this gives each dictionary its own file names, also when several
// test programs run at once.
int dictionaries_built = 0;

}  // namespace

void SpellTest::SetUpTestSuite() {
    PS_SetFileSearch(texmf_files);
    static PSOpFamily families[] = {{}, Spell_Family, {}};
    ASSERT_EQ(PS_Init("PellixTest", families, 0), 1);
}

void SpellTest::SetUp() {
    PS_ResetStacks();
    PS_SetMessageHook(capture);
    messages().clear();
    spell_dictionary = PS_make_null();
    spell_params = SpellParams{};
    buf_displaymapping[256] = 0;
    set_latin1_case();
}

void SpellTest::TearDown() { PS_SetMessageHook(nullptr); }

int32_t SpellTest::Run(const std::string& text) {
    static std::string keep;  // the runner needs the text unchanged while it runs
    keep = text;
    return PS_runstring(keep.c_str());
}

// Exactly one operand more than before must be there, otherwise the result is null and whatever
// the program left stays on the stack.
PSObject SpellTest::Leave(const std::string& text) {
    int before = PS_ocount;
    if (Run(text) != 0 || PS_ocount != before + 1) return PS_make_null();
    return PS_ostack[--PS_ocount];
}

PSObject SpellTest::Build(const std::vector<std::string>& words, const SpellDictOptions& options) {
    std::string base = std::filesystem::temp_directory_path().string() + "/spelltest-" +
                       std::to_string(getpid()) + "-" + std::to_string(++dictionaries_built);
    SpellDictReport report;
    std::string error;
    if (!SpellDict_Write(words, base + ".wrd", base + ".ps", options, &report, &error)) {
        ADD_FAILURE() << error;
        return PS_make_null();
    }
    // The open word file is pushed first, as the operand the program takes; the dictionary must be
    // the only thing left.
    PSObject dict = Leave("(" + base + ".wrd) (r) file (" + base + ".ps) run");
    // Unlinked now: the open word file keeps its data.
    std::remove((base + ".wrd").c_str());
    std::remove((base + ".ps").c_str());
    EXPECT_EQ(PS_typeof(dict), PS_DICT);
    return dict;
}

void SpellTest::Define(PSObject dict, const char* key, const PSObject& value) {
    PS_def(dict.value.dict, PS_intern(key, 1), value);
}

int SpellTest::Check(const std::string& word) {
    std::vector<uint16_t> codes = Codes(word);
    return Spell_CheckWord(codes.data(), static_cast<int>(codes.size()));
}

bool SpellTest::Lookup(const std::string& word) {
    std::vector<uint16_t> codes = Codes(word);
    return Spell_LookupWord(codes.data(), static_cast<int>(codes.size())) != 0;
}

std::vector<std::string> SpellTest::Corrections(const std::string& word) {
    // The procedure leaves every candidate on the operand stack.
    std::vector<uint16_t> codes = Codes(word);
    SpellCorrectionTarget target;
    // An empty executable array does nothing when it is run, so what is pushed for it simply
    // stays.
    target.procedure = PS_make(PS_ARRAY | PS_EXEC, 0);
    target.procedure.value.array = nullptr;
    int before = PS_ocount;
    Spell_Corrections(codes.data(), static_cast<int>(codes.size()), target);
    std::vector<std::string> out;
    for (int i = before; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        std::vector<uint16_t> c;
        // Each byte is one code. Without the unsigned cast 0xE9 would be sign-extended to 0xFFE9.
        for (uint32_t k = 0; k < o.length; ++k) c.push_back(static_cast<unsigned char>(o.value.string[k]));
        out.push_back(Text(c));
    }
    // Drops the candidates, so that callers find the stack as deep as it was.
    PS_ocount = before;
    return out;
}

}  // namespace spelltest
