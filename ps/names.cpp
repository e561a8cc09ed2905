#include "ps/names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ps/message.h"
#include "ps/xalloc.h"

namespace {

constexpr int32_t FIRST_TWO_LETTER = 59;
constexpr int32_t FIRST_UNI = 3423;

struct PoolEntry {
    const char* text;
    size_t length;
    uint32_t hash;
};

uint32_t hash_of(const char* text, size_t length) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    return h;
}

// Texts by id (index id - PS_NAME_FIRST_POOLED) and ids by text: both
// directions are constant-time, so neither interning nor printing a name
// searches the pool. The ids by text are an open-addressed table of
// entry numbers plus one (0: a free slot), at most half full: every name
// a font program or a prolog reads is looked up here, and a hash map of
// views took a tenth of a short PDF export's instructions.
struct NamePool {
    std::vector<PoolEntry> texts;
    std::vector<uint32_t> slots = std::vector<uint32_t>(8192);
    size_t text_bytes = 0;

    // The slot that holds the text, or the free slot where it would go.
    uint32_t& slot_of(const char* text, size_t length, uint32_t hash) {
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            uint32_t& slot = slots[at];
            if (slot == 0) return slot;
            const PoolEntry& e = texts[slot - 1];
            if (e.hash == hash && e.length == length && std::memcmp(e.text, text, length) == 0) return slot;
        }
    }
    void add(const char* text, size_t length, uint32_t hash) {
        texts.push_back({text, length, hash});
        if (texts.size() * 2 > slots.size()) {
            slots.assign(slots.size() * 2, 0);
            for (size_t i = 0; i < texts.size(); ++i)
                slot_of(texts[i].text, texts[i].length, texts[i].hash) = static_cast<uint32_t>(i + 1);
        } else {
            slot_of(text, length, hash) = static_cast<uint32_t>(texts.size());
        }
    }
};

NamePool& pool() {
    static NamePool* p = [] {
        auto* made = new NamePool;
        made->texts.reserve(4096);
        return made;
    }();
    return *p;
}

bool is_letter(unsigned char c) { return c >= 'A' && c <= 'z'; }

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The computed id of a text, or 0 when it belongs in the pool.
int32_t computed_id(const unsigned char* s, size_t n) {
    if (n == 1 && is_letter(s[0])) return s[0] - 64;
    if (n == 2 && is_letter(s[0]) && is_letter(s[1])) return 58 * (s[0] - 64) + (s[1] - 64);
    if (n == 7 && s[0] == 'u' && s[1] == 'n' && s[2] == 'i') {
        int32_t value = 0;
        for (size_t i = 3; i < 7; ++i) {
            int d = hex_digit(s[i]);
            if (d < 0) return 0;
            value = value * 16 + d;
        }
        return FIRST_UNI + value;
    }
    return 0;
}

char computed_text[8];

}  // namespace

int32_t PS_intern_bytes(const char* text, size_t length, int mode) {
    if (!text || length == 0) return 0;
    if (int32_t id = computed_id(reinterpret_cast<const unsigned char*>(text), length)) return id;
    NamePool& p = pool();
    const uint32_t hash = hash_of(text, length);
    if (const uint32_t found = p.slot_of(text, length, hash))
        return PS_NAME_FIRST_POOLED + static_cast<int32_t>(found - 1);
    if (mode < 0) return mode;
    if (p.texts.size() >= PS_NAME_POOL_LIMIT || length > PS_NAME_POOL_TEXT_LIMIT - p.text_bytes) {
        PS_Message("ERROR: Name Pool overfull on: ", std::string(text, std::min<size_t>(length, 200)).c_str());
        return PS_NAME_POOL_FULL;
    }
    const char* kept = text;
    if (mode != 0) {
        char* copy = static_cast<char*>(pellix::xmalloc(length + 1, "PSNamePool"));
        if (!copy) return PS_NAME_POOL_FULL;
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        kept = copy;
    }
    int32_t id = PS_NAME_FIRST_POOLED + static_cast<int32_t>(p.texts.size());
    p.add(kept, length, hash);
    p.text_bytes += length;
    return id;
}

int32_t PS_intern(const char* text, int mode) {
    return text ? PS_intern_bytes(text, std::strlen(text), mode) : 0;
}

const char* PS_nametext(int32_t id, size_t* length) {
    size_t n = 0;
    const char* text;
    if (id <= 0) {
        computed_text[0] = '\0';
        text = computed_text;
    } else if (id < FIRST_TWO_LETTER) {
        computed_text[0] = static_cast<char>(id + 64);
        computed_text[1] = '\0';
        text = computed_text;
        n = 1;
    } else if (id < FIRST_UNI) {
        int32_t high = id / 58, low = id % 58;
        // A remainder of 0 is the letter 'z' (58) of the letter before.
        computed_text[0] = static_cast<char>(low == 0 ? high + 63 : high + 64);
        computed_text[1] = static_cast<char>(low == 0 ? 'z' : low + 64);
        computed_text[2] = '\0';
        text = computed_text;
        n = 2;
    } else if (id < PS_NAME_FIRST_POOLED) {
        std::snprintf(computed_text, sizeof computed_text, "uni%04X", static_cast<unsigned>(id - FIRST_UNI));
        text = computed_text;
        n = 7;
    } else {
        const NamePool& p = pool();
        size_t index = static_cast<size_t>(id - PS_NAME_FIRST_POOLED);
        if (index < p.texts.size()) {
            text = p.texts[index].text;
            n = p.texts[index].length;
        } else {
            std::fprintf(stderr, "\nERROR: Unknown ID=%d, at PSNamePoolSize=%zu\n", id, p.texts.size());
            text = "*Unknown*";
            n = 9;
        }
    }
    if (length) *length = n;
    return text;
}

const char* PS_namestring(int32_t id) { return PS_nametext(id, nullptr); }

size_t PS_namepool_count() { return pool().texts.size(); }
