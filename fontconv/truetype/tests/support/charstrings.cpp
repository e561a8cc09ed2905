/*
 * Makes Type 1 charstrings for tests in two ways. Assemble turns readable words into bytes and
 * Encipher then encrypts them as a font would store them; ReadType1Font instead takes a .pfb
 * apart, deciphers its private part once and collects subroutines, glyphs and blue values from the
 * resulting text. The charstrings it collects keep their own second layer of encryption, so both
 * ways end in the same enciphered form. StringObject wraps such bytes for the PostScript side.
 */
#include "charstrings.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "ps/composite.h"

namespace ttftest {

namespace {

// Picks the shortest charstring form. -107 to 107 take one byte; up to 1131 either way take two,
// so 500 gives 392 = 1 * 256 + 136 and is written 248 136, while -500 is written 252 136. Anything
// else is 255 and four bytes, high byte first.
void PutNumber(std::vector<uint8_t>& out, int v) {
    if (v >= -107 && v <= 107) {
        out.push_back(uint8_t(v + 139));
    } else if (v >= 108 && v <= 1131) {
        out.push_back(uint8_t(247 + (v - 108) / 256));
        out.push_back(uint8_t((v - 108) % 256));
    } else if (v >= -1131 && v <= -108) {
        out.push_back(uint8_t(251 + (-v - 108) / 256));
        out.push_back(uint8_t((-v - 108) % 256));
    } else {
        out.push_back(255);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(v) >> shift));
    }
}

// Codes from 256 up stand for two-byte commands: 12 followed by the code less 256, so div (268) is
// written 12 12.
const std::map<std::string, int> kCommands = {
    {"hstem", 1},    {"vstem", 3},       {"vmoveto", 4},    {"rlineto", 5},         {"hlineto", 6},
    {"vlineto", 7},  {"rrcurveto", 8},   {"closepath", 9},  {"callsubr", 10},       {"return", 11},
    {"hsbw", 13},    {"endchar", 14},    {"rmoveto", 21},   {"hmoveto", 22},        {"vhcurveto", 30},
    {"hvcurveto", 31}, {"dotsection", 256}, {"vstem3", 257}, {"hstem3", 258},       {"seac", 262},
    {"sbw", 263},    {"div", 268},       {"callothersubr", 272}, {"pop", 273},      {"setcurrentpoint", 289},
};

// The key moves on with the enciphered byte, not the plain one, and is kept to 16 bits. Leading
// filler bytes are deciphered too and left for the caller to drop.
uint16_t Decipher(const uint8_t* in, size_t n, uint16_t key, std::string* out) {
    for (size_t i = 0; i < n; ++i) {
        out->push_back(char(in[i] ^ (key >> 8)));
        key = uint16_t((in[i] + key) * 52845u + 22719u);
    }
    return key;
}

// "<n> RD " followed by n bytes, at pos; moves pos past them.
bool ReadCounted(const std::string& text, size_t* pos, std::string* bytes) {
    // Works on a copy of the position, so that *pos and *bytes stay untouched on failure.
    size_t at = *pos;
    while (at < text.size() && std::isspace(uint8_t(text[at]))) ++at;
    size_t digits = at;
    while (at < text.size() && std::isdigit(uint8_t(text[at]))) ++at;
    if (digits == at) return false;
    size_t n = std::stoul(text.substr(digits, at - digits));
    while (at < text.size() && text[at] == ' ') ++at;
    while (at < text.size() && text[at] != ' ') ++at;  // RD or -|
    // Exactly one blank is skipped, because the binary data may itself begin with a byte that
    // looks like one.
    ++at;
    if (at + n > text.size()) return false;
    *bytes = text.substr(at, n);
    *pos = at + n;
    return true;
}

// Takes the first bracketed list after the first occurrence of key. A missing key or bracket gives
// an empty list, and reading stops at the first word that is not an integer.
std::vector<int32_t> NumbersAfter(const std::string& text, const std::string& key) {
    std::vector<int32_t> numbers;
    size_t at = text.find(key);
    if (at == std::string::npos) return numbers;
    size_t open = text.find('[', at), close = text.find(']', at);
    if (open == std::string::npos || close == std::string::npos || close < open) return numbers;
    std::istringstream in(text.substr(open + 1, close - open - 1));
    int32_t v;
    while (in >> v) numbers.push_back(v);
    return numbers;
}

}  // namespace

// The inverse of Decipher with the charstring key 4330. The lenIV leading bytes are zeros before
// encryption, and the key runs through them, so a reader must decipher them before it drops them.
std::string Encipher(const std::vector<uint8_t>& plain, int lenIV) {
    std::vector<uint8_t> all(size_t(lenIV), 0);
    all.insert(all.end(), plain.begin(), plain.end());
    std::string out;
    uint16_t key = 4330;
    for (uint8_t p : all) {
        uint8_t c = uint8_t(p ^ (key >> 8));
        key = uint16_t((c + key) * 52845u + 22719u);
        out.push_back(char(c));
    }
    return out;
}

// A word that is not a command must be a number, as std::stoi throws on anything else. "0 500
// hsbw" becomes 139, 248 136, 13.
std::vector<uint8_t> Assemble(const std::string& program) {
    std::vector<uint8_t> out;
    std::istringstream in(program);
    std::string word;
    while (in >> word) {
        auto command = kCommands.find(word);
        if (command == kCommands.end()) {
            PutNumber(out, std::stoi(word));
        } else if (command->second >= 256) {
            out.push_back(12);
            out.push_back(uint8_t(command->second - 256));
        } else {
            out.push_back(uint8_t(command->second));
        }
    }
    return out;
}

PSObject StringObject(const std::string& bytes) {
    PSObject s = PS_newstring(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(s.value.string, bytes.data(), bytes.size());
    return s;
}

bool ReadType1Font(const std::string& path, Type1FontData* font) {
    std::ifstream in(path, std::ios::binary);
    std::string pfb((std::istreambuf_iterator<char>(in)), {});
    std::string binary;
    // Each .pfb segment starts with 0x80, a type byte and a four-byte length, low byte first.
    // Binary segments (type 2) are joined, since the encrypted part may be split over several;
    // type 3 ends the file.
    for (size_t at = 0; at + 6 <= pfb.size() && uint8_t(pfb[at]) == 0x80;) {
        int type = pfb[at + 1];
        size_t length = uint8_t(pfb[at + 2]) | uint8_t(pfb[at + 3]) << 8 | uint8_t(pfb[at + 4]) << 16 |
                        size_t(uint8_t(pfb[at + 5])) << 24;
        if (type == 2) binary += pfb.substr(at + 6, length);
        if (type == 3) break;
        at += 6 + length;
    }
    // Also catches a file that could not be opened, since it reads as empty.
    if (binary.size() < 4) return false;
    std::string text;
    // 55665 is the key of the font's encrypted portion, whose first four bytes are filler and are
    // erased next.
    Decipher(reinterpret_cast<const uint8_t*>(binary.data()), binary.size(), 55665, &text);
    text.erase(0, 4);

    size_t subrs = text.find("/Subrs");
    for (size_t at = subrs; at != std::string::npos;) {
        at = text.find("dup ", at);
        size_t charStrings = text.find("/CharStrings");
        // A "dup " beyond /CharStrings no longer belongs to the subroutines.
        if (at == std::string::npos || at > charStrings) break;
        at += 4;
        size_t indexEnd = text.find(' ', at);
        size_t pos = indexEnd;
        std::string bytes;
        if (!ReadCounted(text, &pos, &bytes)) break;
        size_t index = std::stoul(text.substr(at, indexEnd - at));
        // Entries are stored by their own index, so numbers that the font skips remain as empty
        // strings.
        if (font->subrs.size() <= index) font->subrs.resize(index + 1);
        font->subrs[index] = bytes;
        at = pos;
    }
    size_t at = text.find("/CharStrings");
    if (at == std::string::npos) return false;
    at = text.find("begin", at) + 5;
    while (true) {
        size_t slash = text.find('/', at);
        size_t end = text.find("end", at);
        // An "end" before the next slash closes the dictionary. A glyph such as endash is no
        // trouble, as its slash comes first, and the search starts after the last charstring, so
        // its binary bytes are never searched.
        if (slash == std::string::npos || (end != std::string::npos && end < slash)) break;
        size_t nameEnd = text.find(' ', slash);
        std::string name = text.substr(slash + 1, nameEnd - slash - 1);
        size_t pos = nameEnd;
        std::string bytes;
        if (!ReadCounted(text, &pos, &bytes)) break;
        font->charStrings.emplace_back(name, bytes);
        at = pos;
    }
    font->blueValues = NumbersAfter(text, "/BlueValues");
    font->otherBlues = NumbersAfter(text, "/OtherBlues");
    return !font->charStrings.empty();
}

}  // namespace ttftest
