/*
 * Keeps bitmaps in one shared Cache, built on first use. A list ordered by use owns the entries, a
 * hash index leads from a key to its list node, and a table counts entries per font and matrix. A
 * hit moves its node to the front, while storing a bitmap or lowering the limit drops nodes from
 * the back. The three containers and the byte total describe the same set of entries, so they have
 * to change together.
 */
#include "graphics/glyph_cache.h"

#include <list>
#include <unordered_map>

namespace {

// Book-keeping per kept bitmap beyond its pixels, counted against the
// limit so that many tiny glyphs cannot outgrow it.
constexpr int64_t kEntryOverhead = 96;
// Large enough for the text of a long document at screen and print
// resolutions, small beside what a page image takes.
constexpr int64_t kDefaultLimit = 8 * 1024 * 1024;

// The multiplication after each xor makes the result depend on the order of the words, so matrices
// with the same numbers in other places hash apart.
uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

struct KeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t h = 0xCBF29CE484222325ull;
        h = mix(h, k.font);
        h = mix(h, static_cast<uint32_t>(k.glyph));
        for (uint32_t m : k.matrix) h = mix(h, m);
        h = mix(h, k.phase[0] | k.phase[1] << 8);
        return static_cast<size_t>(h);
    }
};

// A font at one matrix: what "cachestatus" counts apart from glyphs.
struct FaceKey {
    uint64_t font;
    uint32_t matrix[4];
    bool operator==(const FaceKey&) const = default;
};
struct FaceHash {
    size_t operator()(const FaceKey& k) const {
        uint64_t h = mix(0xCBF29CE484222325ull, k.font);
        for (uint32_t m : k.matrix) h = mix(h, m);
        return static_cast<size_t>(h);
    }
};

struct Entry {
    GlyphKey key;
    GlyphBitmap bitmap;
    int64_t bytes;
};

struct Cache {
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, KeyHash> index;
    std::unordered_map<FaceKey, size_t, FaceHash> faces;
    int64_t bytes = 0, limit = kDefaultLimit;
    uint64_t hits = 0, misses = 0, next_font = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

FaceKey face_of(const GlyphKey& k) { return FaceKey{k.font, {k.matrix[0], k.matrix[1], k.matrix[2], k.matrix[3]}}; }

void drop_last() {
    Cache& c = cache();
    const Entry& last = c.entries.back();
    auto face = c.faces.find(face_of(last.key));
    // A pair leaves the table with its last glyph, so faces.size() counts just the pairs still in
    // use.
    if (face != c.faces.end() && --face->second == 0) c.faces.erase(face);
    c.bytes -= last.bytes;
    // last refers into the list node, so it must be used up before pop_back destroys it.
    c.index.erase(last.key);
    c.entries.pop_back();
}

void trim_to(int64_t bytes) {
    while (!cache().entries.empty() && cache().bytes > bytes) drop_last();
}

}  // namespace

const GlyphBitmap* GlyphCache_Find(const GlyphKey& key) {
    Cache& c = cache();
    auto found = c.index.find(key);
    if (found == c.index.end()) {
        ++c.misses;
        return nullptr;
    }
    ++c.hits;
    // splice relinks the node without copying the bitmap, and the iterator held by the index stays
    // valid.
    c.entries.splice(c.entries.begin(), c.entries, found->second);
    return &found->second->bitmap;
}

const GlyphBitmap* GlyphCache_Keep(const GlyphKey& key, GlyphBitmap* made) {
    Cache& c = cache();
    // A bitmap of 1000 pixels counts as 1096 bytes.
    const int64_t bytes = static_cast<int64_t>(made->alpha.size()) + kEntryOverhead;
    if (bytes > c.limit || c.index.count(key)) return made;
    // Makes room first, so the total does not pass the limit even for a moment.
    trim_to(c.limit - bytes);
    c.entries.push_front(Entry{key, std::move(*made), bytes});
    c.index.emplace(key, c.entries.begin());
    ++c.faces[face_of(key)];
    c.bytes += bytes;
    return &c.entries.front().bitmap;
}

void GlyphCache_SetLimit(int64_t bytes) {
    cache().limit = bytes < 0 ? 0 : bytes;
    trim_to(cache().limit);
}

int64_t GlyphCache_Limit() { return cache().limit; }

// The total is at least 0, so a bound of -1 empties the list; the limit and the counters stay.
void GlyphCache_Clear() { trim_to(-1); }

GlyphCacheStats GlyphCache_Stats() {
    const Cache& c = cache();
    return GlyphCacheStats{c.bytes, c.entries.size(), c.faces.size(), c.hits, c.misses};
}

uint64_t GlyphCache_NewFont() { return ++cache().next_font; }
