/*
 * Builds the whole index in one string and writes it to disk only at the end, so a refusal on the
 * way leaves the target file alone. The source is checked first, because the later narrowing casts
 * rely on its ranges. Tables and records go in as zero bytes at remembered positions, and the real
 * offsets are patched in once the data they point to has its place.
 */
#include "apps/guidara/word_index_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace guidara {
namespace {

void put16(std::string& out, uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
void put24(std::string& out, uint32_t v) {
    out += static_cast<char>((v >> 16) & 0xFF);
    put16(out, v);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v);
}
// Replaces four bytes by four, so out keeps its length and offsets already taken stay right.
void set32(std::string& out, std::size_t at, uint32_t v) {
    std::string bytes;
    put32(bytes, v);
    out.replace(at, 4, bytes);
}

bool fail(std::string* error, const std::string& reason) {
    if (error)
        *error = reason;
    return false;
}

// The posting items of one word, in the 16-bit form when every page fits
// in 15 bits (a document number is written with bit 15 set), else as
// pairs of document number and page.
std::string items_of(const std::vector<DocumentPages>& postings) {
    // One page of 32,768 or more in any document moves the whole word to pairs. Document 3 with
    // pages 5 and 9 gives 8003 0005 0009; with page 40,000 instead of 9 it gives 0003 0005 0003
    // 9C40.
    bool small = true;
    for (const DocumentPages& d : postings)
        for (int page : d.pages)
            small = small && page < 0x8000;
    std::string items;
    for (const DocumentPages& d : postings) {
        if (small) {
            put16(items, 0x8000u | static_cast<uint32_t>(d.document));
            for (int page : d.pages)
                put16(items, static_cast<uint32_t>(page));
        } else {
            // check() keeps document numbers within 15 bits, so a pair starts with bit 7 clear,
            // which tells the two forms apart.
            for (int page : d.pages) {
                put16(items, static_cast<uint32_t>(d.document));
                put16(items, static_cast<uint32_t>(page));
            }
        }
    }
    return items;
}

bool check(const WordIndexSource& source, std::string* error) {
    if (source.labels.size() > 0x7FFF)
        return fail(error, "more than 32767 document labels");
    for (const auto& [word, postings] : source.words) {
        // A length is stored in a single byte, in the header and in the posting block.
        if (word.empty() || word.size() > 255)
            return fail(error, "a word must have 1 to 255 bytes: " + word.substr(0, 64));
        for (const DocumentPages& d : postings) {
            if (d.document < 1 || d.document > static_cast<int>(source.labels.size()))
                return fail(error, "no label for document " + std::to_string(d.document) + " of " + word);
            for (int page : d.pages)
                if (page < 0 || page > 0xFFFF)
                    return fail(error, "page " + std::to_string(page) + " out of range for " + word);
        }
    }
    return true;
}

}  // namespace

bool WriteWordIndex(const std::string& path, const WordIndexSource& source, std::string* error) {
    if (!check(source, error))
        return false;
    std::size_t shortest = 255, longest = 0;
    for (const auto& [word, postings] : source.words) {
        shortest = std::min(shortest, word.size());
        longest = std::max(longest, word.size());
    }
    // Without words, the starting 255 and 0 would make the table size below wrap around; length 1
    // gives one empty section.
    if (source.words.empty())
        shortest = longest = 1;

    std::string out = "WX";
    out += static_cast<char>(shortest);
    out += static_cast<char>(longest);
    std::size_t section_table = out.size();
    // Lengths 2 to 4 take 16 bytes: three section starts and the final end.
    out.append(4 * (longest - shortest + 2), '\0');
    put16(out, static_cast<uint32_t>(source.labels.size()));
    std::size_t label_table = out.size();
    out.append(3 * (source.labels.size() + 1), '\0');
    std::string offsets;
    put24(offsets, static_cast<uint32_t>(out.size()));
    for (const std::string& label : source.labels) {
        out += label;
        if (out.size() > 0xFFFFFF)
            return fail(error, "the document labels pass the 24-bit offsets");
        put24(offsets, static_cast<uint32_t>(out.size()));
    }
    out.replace(label_table, offsets.size(), offsets);

    // Records by length, and within a length in std::map's order, which is
    // the unsigned byte order the lookup bisects by.
    std::vector<std::pair<const std::string*, std::size_t>> slots;
    // A length that no word has gets the same offset as the next entry, an empty section.
    for (std::size_t length = shortest; length <= longest; ++length) {
        set32(out, section_table + 4 * (length - shortest), static_cast<uint32_t>(out.size()));
        for (const auto& [word, postings] : source.words) {
            if (word.size() != length)
                continue;
            out += word;
            // The pointer is to the map's own key, which stays put while source is unchanged; the
            // position is that of the record's offset field.
            slots.emplace_back(&word, out.size());
            out.append(5, '\0');
        }
    }
    set32(out, section_table + 4 * (longest - shortest + 1), static_cast<uint32_t>(out.size()));
    for (const auto& [word, slot] : slots) {
        // Tested before the cast. As out only grows, this also covers the section offsets stored
        // above.
        if (out.size() > 0xFFFFFFFFu)
            return fail(error, "the index passes 4 GB");
        set32(out, slot, static_cast<uint32_t>(out.size()));
        std::string items = items_of(source.words.at(*word));
        if (items.size() > 0xFFFFFF)
            return fail(error, "too many pages for " + *word);
        out += static_cast<char>(word->size());
        put24(out, static_cast<uint32_t>(items.size()));
        out += *word;
        out += items;
    }

    if (!pellix::platform::durable_write_file(path, out, pellix::platform::target_file_mode(path), ".wordindex-"))
        return fail(error, "can't write " + path + ": " + pellix::platform::failure_cause(errno));
    return true;
}

}  // namespace guidara
