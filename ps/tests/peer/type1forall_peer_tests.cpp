// type1forall against t1disasm: the glyph /A of cmr10 walks through the
// same numbers and commands that t1disasm prints for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../kernel_fixture.h"
#include "ps/runner.h"

using namespace pstest;

namespace {

// Checks type1forall by getting the same glyph in two ways. charstring_of() cuts the enciphered
// bytes out of the PFB for the kernel to walk, while t1disasm_words() takes the text that t1disasm
// prints. The walk leaves numbers and marked command codes on the operand stack, and kCommands
// turns the codes into the names t1disasm uses, so both sides end as one line of words. Programs
// are run through the shell, and a missing one simply yields empty output.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The enciphered charstring of a glyph: the PFB's binary segments
// deciphered with the eexec key, then the bytes after "/name <n> RD ".
std::string charstring_of(const std::string& pfb_path, const std::string& glyph) {
    std::ifstream in(pfb_path, std::ios::binary);
    std::string pfb((std::istreambuf_iterator<char>(in)), {});
    std::string binary;
    // A PFB segment starts with six bytes: 0x80, the type, and the length with its lowest byte
    // first. Bytes 00 01 00 00 mean 256. The bound ensures that a full header is there before it
    // is read.
    for (size_t at = 0; at + 6 <= pfb.size() && static_cast<unsigned char>(pfb[at]) == 0x80;) {
        int type = pfb[at + 1];
        size_t length = static_cast<unsigned char>(pfb[at + 2]) | static_cast<unsigned char>(pfb[at + 3]) << 8 |
                        static_cast<unsigned char>(pfb[at + 4]) << 16 |
                        static_cast<size_t>(static_cast<unsigned char>(pfb[at + 5])) << 24;
        // Type 2 is binary. Several such segments form one enciphered stream, so they are joined
        // before deciphering; type 3 marks the end of the file.
        if (type == 2) binary += pfb.substr(at + 6, length);
        if (type == 3) break;
        at += 6 + length;
    }
    uint16_t r = 55665;
    std::string plain;
    for (char ch : binary) {
        auto c = static_cast<unsigned char>(ch);
        plain += static_cast<char>(c ^ (r >> 8));
        // The key moves on from the enciphered byte, not the plain one, and must wrap at 16 bits.
        r = static_cast<uint16_t>((c + r) * 52845 + 22719);
    }
    // The space after the name keeps "/A " from matching a longer name such as "/AE".
    size_t at = plain.find("/" + glyph + " ");
    if (at == std::string::npos) return {};
    std::istringstream fields(plain.substr(at + glyph.size() + 2, 40));
    size_t length;
    std::string rd;
    fields >> length >> rd;
    // One more byte skips the single space after the RD word. For "/A 120 RD " the fields start at
    // offset 3 and end 6 characters later, so the charstring begins at offset 10. Skipping white
    // space in general would be wrong, as the data may begin with such a byte.
    size_t start = at + glyph.size() + 2 + static_cast<size_t>(fields.tellg()) + 1;
    return plain.substr(start, length);
}

// t1disasm's lines of the glyph, as one line of words.
std::string t1disasm_words(const std::string& pfb_path, const std::string& glyph) {
    std::istringstream lines(output_of("t1disasm '" + pfb_path + "'"));
    std::string line, words;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside) {
            // The whole line must match, so the glyph's name elsewhere in the listing doesn't
            // start the collection.
            inside = line == "/" + glyph + " {";
            continue;
        }
        if (line.find('}') != std::string::npos) break;
        std::istringstream w(line);
        std::string word;
        while (w >> word) words += (words.empty() ? "" : " ") + word;
    }
    return words;
}

// Codes from 32 up stand for the two-byte commands: the byte after the escape 12, plus 32. So 12
// 12 is 44, div, and 12 33 is 65, setcurrentpoint.
const std::map<int, const char*> kCommands = {
    {1, "hstem"},      {3, "vstem"},       {4, "vmoveto"},   {5, "rlineto"},    {6, "hlineto"},
    {7, "vlineto"},    {8, "rrcurveto"},   {9, "closepath"}, {10, "callsubr"},  {11, "return"},
    {13, "hsbw"},      {14, "endchar"},    {21, "rmoveto"},  {22, "hmoveto"},   {30, "vhcurveto"},
    {31, "hvcurveto"}, {32, "dotsection"}, {33, "vstem3"},   {34, "hstem3"},    {38, "seac"},
    {39, "sbw"},       {44, "div"},        {48, "callothersubr"}, {49, "pop"},  {65, "setcurrentpoint"},
};

class Type1ForallPeer : public Kernel {};

TEST_F(Type1ForallPeer, Cmr10GlyphAWalksLikeT1disasm) {
    std::string pfb = output_of("kpsewhich cmr10.pfb");
    while (!pfb.empty() && (pfb.back() == '\n' || pfb.back() == '\r')) pfb.pop_back();
    if (pfb.empty() || output_of("command -v t1disasm").empty()) GTEST_SKIP() << "cmr10.pfb or t1disasm missing";
    std::string bytes = charstring_of(pfb, "A");
    ASSERT_FALSE(bytes.empty());
    std::string expected = t1disasm_words(pfb, "A");
    ASSERT_FALSE(expected.empty());

    PSObject charstring = S(bytes);
    // A separate copy, compared at the end to show that walking the string didn't decipher it in
    // place.
    std::string saved = bytes;
    PS_ocount = 0;
    // Pushed as an object because the enciphered bytes can't be written plainly into the program
    // text run next.
    ASSERT_EQ(PS_push(charstring), 0);
    // Each command leaves a mark and its code among the numbers.
    ASSERT_EQ(PS_runstring("4 { mark exch } type1forall"), 0);
    std::string walked;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        std::string word;
        if (PS_typeof(o) == PS_MARK) {
            // Steps over the code that follows the mark. Codes and operands are both integers, and
            // the mark is what tells them apart: a mark and 13 read as "hsbw", a bare 13 as a
            // number.
            int code = PS_ostack[++i].value.integer;
            auto name = kCommands.find(code);
            // An unlisted code still gets a word, so it shows up in the mismatch instead of
            // vanishing.
            word = name != kCommands.end() ? name->second : "command" + std::to_string(code);
        } else {
            word = std::to_string(o.value.integer);
        }
        walked += (walked.empty() ? "" : " ") + word;
    }
    EXPECT_EQ(walked, expected);
    // The font's bytes stay enciphered.
    EXPECT_EQ(std::string(charstring.value.string, charstring.length), saved);
    PS_ocount = 0;
}

}  // namespace
