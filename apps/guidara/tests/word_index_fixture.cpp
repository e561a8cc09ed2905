/*
 * Builds a word index file in memory and writes it to disk. The sizes of the tables come first, so
 * bytes() reserves them as zeros, appends the labels, word records and posting blocks, and fills
 * in each offset once its target's position is known. All numbers are stored with the high byte
 * first, and offsets count from the start of the file.
 */
#include "word_index_fixture.h"

#include <algorithm>
#include <fstream>

namespace guidara::testing {
namespace {

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}
void put24(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 16);
    put16(out, v);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v);
}
// Overwrites four reserved bytes in place; the length of the text must not change, or the offsets
// already taken would no longer fit.
void patch32(std::string& out, std::size_t at, uint32_t v) {
    std::string bytes;
    put32(bytes, v);
    out.replace(at, 4, bytes);
}

}  // namespace

std::vector<uint8_t> Sixteen(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::vector<uint8_t> Pairs(const std::vector<std::pair<int, int>>& pairs) {
    std::vector<uint8_t> out;
    for (auto [document, page] : pairs)
        for (int v : {document, page}) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        }
    return out;
}

std::string IndexFixture::bytes() const {
    int m = shortest, M = longest;
    // If either length is unset, both are taken from the words. A fixture without words has to set
    // both, since m would stay 255 and M 0.
    if (m < 0 || M < 0) {
        m = 255, M = 0;
        for (const auto& [word, items] : words) {
            m = std::min<int>(m, static_cast<int>(word.size()));
            M = std::max<int>(M, static_cast<int>(word.size()));
        }
    }
    std::string out = "WX";
    out += static_cast<char>(m);
    out += static_cast<char>(M);
    std::size_t section_table = out.size();
    // One offset for each length and one for the end of the last section: lengths 2 to 3 take
    // three entries, 12 bytes.
    out.append(4 * static_cast<std::size_t>(M - m + 2), '\0');
    put16(out, static_cast<uint32_t>(labels.size()));
    std::size_t label_table = out.size();
    out.append(3 * (labels.size() + 1), '\0');
    std::string label_offsets;
    // The end of one label is the start of the next, so N labels need N + 1 offsets.
    put24(label_offsets, static_cast<uint32_t>(out.size()));
    for (const std::string& label : labels) {
        out += label;
        put24(label_offsets, static_cast<uint32_t>(out.size()));
    }
    out.replace(label_table, label_offsets.size(), label_offsets);
    // std::map orders by unsigned bytes within one length, as the file wants.
    std::vector<std::pair<std::string, std::size_t>> posting_slots;
    for (int length = m; length <= M; ++length) {
        patch32(out, section_table + 4 * static_cast<std::size_t>(length - m), static_cast<uint32_t>(out.size()));
        for (const auto& [word, items] : words) {
            if (static_cast<int>(word.size()) != length)
                continue;
            out += word;
            posting_slots.emplace_back(word, out.size());
            // Four bytes for the offset of the posting block, patched below, and one byte that
            // stays zero.
            out.append(5, '\0');
        }
    }
    patch32(out, section_table + 4 * static_cast<std::size_t>(M - m + 1), static_cast<uint32_t>(out.size()));
    for (const auto& [word, slot] : posting_slots) {
        patch32(out, slot, static_cast<uint32_t>(out.size()));
        auto other = block_label.find(word);
        const std::string& label = other == block_label.end() ? word : other->second;
        const std::vector<uint8_t>& items = words.at(word);
        out += static_cast<char>(label.size());
        // The count is in bytes, not items: three 16-bit items give 6.
        put24(out, static_cast<uint32_t>(items.size()));
        out += label;
        out.append(items.begin(), items.end());
    }
    return out;
}

std::string IndexFixture::write(const std::string& path) const {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes();
    return path;
}

}  // namespace guidara::testing
