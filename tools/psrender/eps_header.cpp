/*
 * Reads the box and paper out of a PostScript file's structuring comments and copies the
 * PostScript part of a DOS EPS file out to a file of its own. Eps_ReadHeader first settles where
 * the PostScript lies, tests the first line, then drops embedded documents from the rest before
 * searching it for the boxes and the media. The offset and length it stores are what
 * Eps_ExtractSection later reads by, so both calls must be given the same file.
 */
#include "tools/psrender/eps_header.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

bool parse_box(const std::string& line, double box[4]) {
    const char* text = line.c_str() + line.find(':') + 1;
    double v[4];
    if (std::sscanf(text, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
    // Written as a negated "greater than" so that a NaN, which sscanf accepts, is refused along
    // with empty and reversed boxes.
    if (!(v[2] > v[0] && v[3] > v[1])) return false;
    // The caller's box is written only once all four numbers have passed, so a failed try leaves
    // it as it was.
    for (int i = 0; i < 4; ++i) box[i] = v[i];
    return true;
}

// The box of the comment `key`: the header's, or after "(atend)" the
// trailer's, the last one of the file.
bool find_box(const std::string& all, const std::string& key, double box[4]) {
    auto line_at = [&](size_t at) {
        const size_t end = all.find_first_of("\r\n", at);
        return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    auto at_line_start = [&](size_t at) { return at == 0 || all[at - 1] == '\n' || all[at - 1] == '\r'; };
    // A key in the middle of a line, say inside a string, is stepped over.
    size_t at = 0;
    while ((at = all.find(key, at)) != std::string::npos && !at_line_start(at)) at += key.size();
    if (at == std::string::npos) return false;
    if (line_at(at).find("(atend)") == std::string::npos) return parse_box(line_at(at), box);
    size_t last = all.size();
    // Searches backwards from the end, each step starting before the last hit, and stops at the
    // header's own "(atend)" line. A trailer line that doesn't parse gives way to the one before
    // it.
    while (last > 0 && (last = all.rfind(key, last - 1)) != std::string::npos && last > at)
        if (at_line_start(last) && parse_box(line_at(last), box)) return true;
    return false;
}

// "%%DocumentMedia: name width height weight colour type": the first
// paper's size.
bool find_media(const std::string& all, double media[2]) {
    const std::string key = "%%DocumentMedia:";
    size_t at = 0;
    while ((at = all.find(key, at)) != std::string::npos && at != 0 && all[at - 1] != '\n' && all[at - 1] != '\r')
        at += key.size();
    if (at == std::string::npos) return false;
    const size_t start = at + key.size(), end = all.find_first_of("\r\n", start);
    const std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    double width = 0, height = 0;
    // The paper's name is skipped as one word: " A4 595 842 80" gives 595 and 842.
    if (std::sscanf(line.c_str(), "%*s %lf %lf", &width, &height) != 2) return false;
    if (!(width > 0 && height > 0)) return false;
    media[0] = width;
    media[1] = height;
    return true;
}

// The file without the documents it embeds (%%BeginDocument ...
// %%EndDocument, as nested as they come): an included figure's own box
// and paper are not the file's.
std::string outside_embedded_documents(const std::string& all) {
    std::string outer;
    int depth = 0;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find_first_of("\r\n", at);
        // The whole run of line ends goes with its line, so CR LF counts as one break and the next
        // line starts on text.
        end = end == std::string::npos ? all.size() : all.find_first_not_of("\r\n", end);
        if (end == std::string::npos) end = all.size();
        if (all.compare(at, 15, "%%BeginDocument") == 0) {
            ++depth;
        } else if (depth > 0 && all.compare(at, 13, "%%EndDocument") == 0) {
            --depth;
        } else if (depth == 0) {
            // Line ends are copied too, since the searches recognise a key by the line end before
            // it.
            outer.append(all, at, end - at);
        }
        at = end;
    }
    return outer;
}

uint32_t little_endian(const unsigned char* p) {
    // Each byte is widened before its shift, as a top byte of 0x80 or more would overflow an int.
    // Bytes 1E 01 00 00 give 30 + 256 = 286.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

EpsHeader Eps_ReadHeader(const std::string& path) {
    EpsHeader header;
    std::ifstream in(path, std::ios::binary);
    unsigned char dos[12] = {};
    if (in.read(reinterpret_cast<char*>(dos), sizeof dos) && dos[0] == 0xC5 && dos[1] == 0xD0 && dos[2] == 0xD3 &&
        dos[3] == 0xC6) {
        header.ps_offset = little_endian(dos + 4);
        header.ps_length = little_endian(dos + 8);
        in.clear();
        in.seekg(0, std::ios::end);
        const long size = static_cast<long>(in.tellg());
        // The offset is checked before it is subtracted: in a file of 1000 bytes, offset 30 allows
        // a length up to 970.
        if (header.ps_length <= 0 || header.ps_offset < 12 || header.ps_offset > size ||
            header.ps_length > size - header.ps_offset) {
            header.ps_offset = header.ps_length = 0;  // a broken header: read the file as it is
        }
    }
    // A file shorter than 12 bytes leaves the stream failed, and seeking would then do nothing.
    in.clear();
    in.seekg(header.ps_offset);
    std::string line;
    if (!std::getline(in, line)) return header;
    header.eps = line.rfind("%!PS-Adobe-", 0) == 0 && line.find("EPSF") != std::string::npos;
    // Lines end in CR, LF or both. The exact box wins over the whole-point
    // one, as it does for ghostscript's cropping.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (header.ps_length > 0 && static_cast<long>(all.size()) > header.ps_length) all.resize(header.ps_length);
    all = outside_embedded_documents(all);
    // The second search runs only when the first finds no usable box.
    header.has_box = find_box(all, "%%HiResBoundingBox:", header.box) || find_box(all, "%%BoundingBox:", header.box);
    header.has_media = find_media(all, header.media);
    return header;
}

// On success the temporary file is left in place, so removing it falls to the caller.
std::string Eps_ExtractSection(const std::string& path, const EpsHeader& header) {
    std::ifstream in(path, std::ios::binary);
    std::string section(static_cast<size_t>(header.ps_length), '\0');
    in.seekg(header.ps_offset);
    if (!in.read(section.data(), header.ps_length)) return "";
    const char* folder = std::getenv("TMPDIR");
    std::string temp = std::string(folder && *folder ? folder : "/tmp") + "/psrender-XXXXXX";
    // mkstemp creates the file and overwrites the X's in temp with the name it chose.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return "";
    const bool written = write(fd, section.data(), section.size()) == static_cast<ssize_t>(section.size());
    close(fd);
    if (!written) {
        unlink(temp.c_str());
        return "";
    }
    return temp;
}
