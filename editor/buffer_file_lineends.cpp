#include "editor/buffer_file_lineends.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/text_buffer.h"

struct KeptLineEnds {
    std::vector<uint64_t> lines;  // digest of each hard line's text, as written
    LineEndKinds kinds;           // its end; 0 for a last line without one
};

namespace {

// FNV-1a over a hard line's bytes as they are written: its physical lines
// joined by a blank where a soft line end stands.
std::vector<uint64_t> line_digests(TextBuffer* buffer) {
    std::vector<uint64_t> digests;
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
    for (int i = 0; i < buffer->lines; ++i) {
        const LineBody* body = buf_line(buffer, i);
        const char* text = LineBody_text(body);
        for (int c = 0; c < body->length; ++c) add(static_cast<unsigned char>(text[c]));
        if (body->soft && i + 1 < buffer->lines) {
            add(' ');
            continue;
        }
        digests.push_back(h);
        h = 14695981039346656037ull;
    }
    return digests;
}

}  // namespace

void buf_keeplineends(BufferFile* file, TextBuffer* buffer, const LineEndKinds& kinds) {
    if (!file) return;
    buf_droplineends(file);
    const bool mixed = std::any_of(kinds.begin(), kinds.end(), [&](char k) { return k != kinds.front(); });
    if (!mixed) return;
    auto* kept = new KeptLineEnds{line_digests(buffer), kinds};
    // The last line has no end of its own when the file has none after it.
    if (kept->lines.size() == kept->kinds.size() + 1) kept->kinds.push_back(0);
    if (kept->lines.size() != kept->kinds.size()) {
        delete kept;  // not the file line for line: nothing to match against
        return;
    }
    file->kept_ends = kept;
}

LineEndKinds buf_lineendsforwrite(const BufferFile* file, TextBuffer* buffer, uint8_t style) {
    const KeptLineEnds* kept = file ? file->kept_ends : nullptr;
    if (!kept) return {};
    const std::vector<uint64_t> now = line_digests(buffer);
    const std::vector<uint64_t>& before = kept->lines;
    // The lines both have in common at the start and at the end; between
    // them, the changed lines take the ends of the old lines in the same
    // places, and lines beyond those the usual style.
    size_t head = 0;
    while (head < now.size() && head < before.size() && now[head] == before[head]) ++head;
    size_t tail = 0;
    while (tail < now.size() - head && tail < before.size() - head &&
           now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    LineEndKinds ends(now.size(), static_cast<char>(style));
    for (size_t i = 0; i < now.size(); ++i) {
        size_t old = i < head                   ? i
                     : i >= now.size() - tail   ? i - now.size() + before.size()
                     : i < before.size() - tail ? i
                                                : before.size();
        if (old < before.size() && kept->kinds[old]) ends[i] = kept->kinds[old];
    }
    return ends;
}

void buf_droplineends(BufferFile* file) {
    if (!file) return;
    delete file->kept_ends;
    file->kept_ends = nullptr;
}
