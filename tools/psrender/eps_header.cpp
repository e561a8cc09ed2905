#include "tools/psrender/eps_header.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

bool parse_box(const std::string& line, double box[4]) {
    const char* text = line.c_str() + std::strlen("%%BoundingBox:");
    double v[4];
    if (std::sscanf(text, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
    if (!(v[2] > v[0] && v[3] > v[1])) return false;
    for (int i = 0; i < 4; ++i) box[i] = v[i];
    return true;
}

}  // namespace

EpsHeader Eps_ReadHeader(const std::string& path) {
    EpsHeader header;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return header;
    header.eps = line.rfind("%!PS-Adobe-", 0) == 0 && line.find("EPSF") != std::string::npos;
    // Lines end in CR, LF or both. The header's box counts; after
    // "(atend)" the trailer's, the last one of the file.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto line_at = [&](size_t at) {
        const size_t end = all.find_first_of("\r\n", at);
        return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    auto at_line_start = [&](size_t at) { return at == 0 || all[at - 1] == '\n' || all[at - 1] == '\r'; };
    size_t at = 0;
    while ((at = all.find("%%BoundingBox:", at)) != std::string::npos && !at_line_start(at)) at += 14;
    if (at == std::string::npos) return header;
    if (line_at(at).find("(atend)") == std::string::npos) {
        header.has_box = parse_box(line_at(at), header.box);
        return header;
    }
    size_t last = all.size();
    while (last > 0 && (last = all.rfind("%%BoundingBox:", last - 1)) != std::string::npos && last > at) {
        if (at_line_start(last) && parse_box(line_at(last), header.box)) {
            header.has_box = true;
            break;
        }
    }
    return header;
}
