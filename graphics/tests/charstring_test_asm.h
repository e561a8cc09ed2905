// Charstrings from readable listings, as t1disasm prints them: numbers and
// command names ("0 500 hsbw 100 0 rmoveto ... endchar"), assembled into
// the Type 1 charstring encoding and optionally encrypted.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace charstring_test {

inline const std::map<std::string, int>& CommandCodes() {
    // Escapes are 256 + the second byte.
    static const std::map<std::string, int> codes = {
        {"hstem", 1}, {"vstem", 3}, {"vmoveto", 4}, {"rlineto", 5}, {"hlineto", 6}, {"vlineto", 7},
        {"rrcurveto", 8}, {"closepath", 9}, {"callsubr", 10}, {"return", 11}, {"hsbw", 13},
        {"endchar", 14}, {"rmoveto", 21}, {"hmoveto", 22}, {"vhcurveto", 30}, {"hvcurveto", 31},
        {"dotsection", 256}, {"vstem3", 257}, {"hstem3", 258}, {"seac", 262}, {"sbw", 263},
        {"div", 268}, {"callothersubr", 272}, {"pop", 273}, {"setcurrentpoint", 289},
    };
    return codes;
}

// Picks the shortest encoding for v. One byte holds -107 to 107: 100 becomes 239. Two bytes reach
// 1131 either way: 500 leaves 392 after subtracting 108, giving 248 136, and -500 gives 252 136.
inline void AppendNumber(std::vector<uint8_t>& out, long v) {
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        v -= 108;
        out.push_back(static_cast<uint8_t>(247 + v / 256));
        out.push_back(static_cast<uint8_t>(v % 256));
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        out.push_back(static_cast<uint8_t>(251 + v / 256));
        out.push_back(static_cast<uint8_t>(v % 256));
    } else {
        // Other values take 255 and four bytes, high byte first; -1500 becomes 255 255 255 250 36.
        // Shifting the unsigned form yields the two's complement bytes.
        uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
        out.push_back(255);
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(u >> s));
    }
}

// Plain (unencrypted) bytes of a listing; a raw byte is written "#n".
inline std::vector<uint8_t> Assemble(const std::string& listing) {
    std::vector<uint8_t> out;
    std::istringstream in(listing);
    std::string token;
    while (in >> token) {
        auto found = CommandCodes().find(token);
        if (found != CommandCodes().end()) {
            // Codes from 256 up need the escape byte first: seac, 262, becomes 12 6.
            if (found->second >= 256) out.push_back(12);
            out.push_back(static_cast<uint8_t>(found->second & 0xFF));
        } else if (token[0] == '#') {
            out.push_back(static_cast<uint8_t>(std::stoi(token.substr(1))));
        } else {
            size_t used = 0;
            long v = std::stol(token, &used);
            // stol stops quietly at the first character it can't use, so "1.5" would otherwise
            // assemble as 1. A misspelt command makes stol itself throw.
            if (used != token.size()) throw std::invalid_argument("not a charstring token: " + token);
            AppendNumber(out, v);
        }
    }
    return out;
}

// Encrypts with the charstring key after lenIV leading bytes.
inline std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain, int lenIV) {
    // lenIV must not be negative, as the cast would turn it into a huge size. The filler bytes are
    // encrypted too, since they advance the key.
    std::vector<uint8_t> in(static_cast<size_t>(lenIV), 0x5A);
    in.insert(in.end(), plain.begin(), plain.end());
    uint16_t r = 4330;
    for (auto& b : in) {
        uint8_t c = static_cast<uint8_t>(b ^ (r >> 8));
        // The key follows from the cipher byte, which a decoder has at hand, so c is kept apart
        // from the plain byte. The unsigned factor avoids signed overflow, and the cast keeps the
        // low 16 bits.
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
        b = c;
    }
    return in;
}

}  // namespace charstring_test
