// Finding and reading real files of the TeX Live installation.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The output of a command line run by the shell, "" when it fails.
inline std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, p)) > 0) out.append(block, n);
        pclose(p);
    }
    return out;
}

// Strips only the end, and only LF, CR and spaces. The line end a shell command prints would
// otherwise become part of a path, and output of nothing but line ends becomes "", which callers
// read as not found.
inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

inline std::string texmf_dist() {
    return trimmed(command_output("kpsewhich -var-value TEXMFDIST"));
}

inline std::string find_tex_file(const std::string& name) {
    return trimmed(command_output("kpsewhich " + name));
}

// Binary mode keeps CR LF and every other byte as stored. A file that cannot be opened reads as
// "", the same as an empty one.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline std::vector<std::string> lines_of_text(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The piece after the last LF is added even when empty: "a\nb\n" gives "a", "b" and "", so
    // callers trim command output before splitting it.
    out.push_back(text.substr(start));
    return out;
}
