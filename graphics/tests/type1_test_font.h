// A real Type 1 font (PFB) read the simple way, for tests: the cleartext
// part (FontName, Encoding), and the eexec-decrypted private part split
// into its binary Subrs and CharStrings strings (still charstring-
// encrypted).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace type1_test {

inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string FindFont(const std::string& name) {
    std::string path = Capture("kpsewhich " + name + " 2>/dev/null");
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

// The decrypted private part of a PFB font: the binary segments joined,
// then eexec-decrypted (key 55665).
inline std::string PrivatePart(const std::string& pfb_path) {
    std::ifstream in(pfb_path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string binary;
    size_t pos = 0;
    while (pos + 6 <= data.size() && static_cast<uint8_t>(data[pos]) == 0x80) {
        int type = data[pos + 1];
        if (type == 3) break;
        uint32_t len = 0;
        for (int i = 3; i >= 0; --i) len = (len << 8) | static_cast<uint8_t>(data[pos + 2 + i]);
        if (type == 2) binary += data.substr(pos + 6, len);
        pos += 6 + len;
    }
    uint16_t r = 55665;
    for (auto& ch : binary) {
        uint8_t c = static_cast<uint8_t>(ch);
        ch = static_cast<char>(c ^ (r >> 8));
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    }
    return binary;
}

struct FontTables {
    int lenIV = 4;
    std::vector<std::vector<uint8_t>> subrs;
    std::map<std::string, std::vector<uint8_t>> glyphs;
};

// Binary strings are written "<length> RD <bytes>" (RD under any name):
// a subroutine after "dup <index>", a glyph after "/<name>".
inline FontTables ReadBinaryTables(const std::string& text) {
    FontTables t;
    size_t iv = text.find("/lenIV");
    if (iv != std::string::npos) t.lenIV = std::atoi(text.c_str() + iv + 6);
    std::vector<std::string> recent;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::string token = text.substr(start, i - start);
        bool binary_marker = (token == "RD" || token == "-|") && recent.size() >= 2;
        if (binary_marker) {
            long len = std::atol(recent.back().c_str());
            std::vector<uint8_t> bytes(text.begin() + static_cast<long>(i) + 1,
                                       text.begin() + static_cast<long>(i) + 1 + len);
            const std::string& owner = recent[recent.size() - 2];
            if (owner[0] == '/') {
                t.glyphs[owner.substr(1)] = bytes;
            } else {
                size_t index = static_cast<size_t>(std::atol(owner.c_str()));
                if (t.subrs.size() <= index) t.subrs.resize(index + 1);
                t.subrs[index] = bytes;
            }
            i += 1 + static_cast<size_t>(len);
            recent.clear();
            continue;
        }
        recent.push_back(token);
        if (recent.size() > 3) recent.erase(recent.begin());
    }
    return t;
}

// The cleartext segments of a PFB font.
inline std::string ClearText(const std::string& pfb_path) {
    std::ifstream in(pfb_path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    size_t pos = 0;
    while (pos + 6 <= data.size() && static_cast<uint8_t>(data[pos]) == 0x80) {
        int type = data[pos + 1];
        if (type == 3) break;
        uint32_t len = 0;
        for (int i = 3; i >= 0; --i) len = (len << 8) | static_cast<uint8_t>(data[pos + 2 + i]);
        if (type == 1) text += data.substr(pos + 6, len);
        pos += 6 + len;
    }
    return text;
}

// "dup <code> /<name> put" entries of a built-in Encoding; empty when the
// font uses StandardEncoding.
inline std::map<int, std::string> BuiltInEncoding(const std::string& clear) {
    std::map<int, std::string> out;
    std::istringstream in(clear);
    std::string line;
    while (std::getline(in, line)) {
        int code = 0;
        char name[128];
        if (std::sscanf(line.c_str(), " dup %d /%127s put", &code, name) == 2) out[code] = name;
    }
    return out;
}

inline std::string FontName(const std::string& clear) {
    size_t at = clear.find("/FontName");
    if (at == std::string::npos) return "";
    at = clear.find('/', at + 1);
    size_t end = clear.find_first_of(" \t\r\n", at);
    return clear.substr(at + 1, end - at - 1);
}

}  // namespace type1_test
