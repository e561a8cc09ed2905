/*
 * Builds and searches chains of named nodes inside the store, and hash tables whose buckets are
 * such chains. walk_chain is the loop under the appends and lookups; it gets each node through
 * node_at, which marks the store damaged when an offset does not lead to a valid node. new_node
 * returns a node unlinked, and its caller hooks it in at the end of a chain (ListAppend,
 * HashInsert, HashAppender) or at the front (LRU_Insert, HashPush).
 */
#include "lokadis/store_tables.h"

#include <cstring>
#include <strings.h>

namespace lokadis {

std::optional<NodeView> node_at(Store& store, LKDOffset offset) {
    uint32_t* words = store.objects<uint32_t>(offset, 2);
    const char* name = words ? store.string(offset + 8) : nullptr;
    if (!name) {
        store.mark_damaged();
        return std::nullopt;
    }
    return NodeView{offset, words, name};
}

bool walk_chain(Store& store, LKDOffset first, const std::function<bool(NodeView&)>& visit) {
    // A store of 8,000,000 bytes allows 500,000 visits; one node more counts as damage.
    std::size_t steps_left = store.size() / 16;
    for (LKDOffset at = first; at != 0; --steps_left) {
        std::optional<NodeView> node = node_at(store, at);
        if (!node)
            return false;
        if (steps_left == 0) {
            store.mark_damaged();
            return false;
        }
        if (!visit(*node))
            return true;
        // The next link is read after visit returns, so a visitor that relinks the node must
        // return false, as the one in LRU_Lookup does.
        at = node->words[0];
    }
    return true;
}

LKDOffset new_node(Store& store, const char* name, uint32_t value) {
    std::size_t length = std::strlen(name) + 1;
    LKDOffset node = store.alloc(8 + length);
    if (!node)
        return 0;
    uint32_t* words = store.objects<uint32_t>(node, 2);
    words[0] = 0;
    words[1] = value;
    std::memcpy(store.bytes(node + 8, length), name, length);
    return node;
}

LKDOffset NewListHead(Store& store, const char* name) { return new_node(store, name, 0); }

LKDOffset ListAppend(Store& store, LKDOffset list, const char* name, uint32_t value) {
    LKDOffset last = 0;
    if (!walk_chain(store, list, [&](NodeView& n) {
            last = n.offset;
            return true;
        }))
        return list;
    LKDOffset node = new_node(store, name, value);
    if (!node)
        return list;
    if (!last)
        return node;
    store.objects<uint32_t>(last, 2)[0] = node;
    return list;
}

uint32_t LRU_Lookup(Store& store, LKDOffset head, const char* name) {
    std::optional<NodeView> h = node_at(store, head);
    if (!h)
        return 0;
    LKDOffset previous = 0;
    uint32_t value = 0;
    walk_chain(store, h->words[0], [&](NodeView& n) {
        if (strcasecmp(n.name, name) != 0) {
            previous = n.offset;
            return true;
        }
        value = n.words[1];
        // In A, B, C a hit on C gives C, A, B. A hit that is already first stays put: relinking it
        // would point it at itself.
        if (previous) {
            // Unlink the hit and put it first, so frequent names stay near.
            store.objects<uint32_t>(previous, 2)[0] = n.words[0];
            n.words[0] = h->words[0];
            h->words[0] = n.offset;
        }
        return false;
    });
    return value;
}

void LRU_Insert(Store& store, LKDOffset head, const char* name, uint32_t value) {
    std::optional<NodeView> h = node_at(store, head);
    if (!h)
        return;
    // Only the first element is compared. An older node of the same name further down stays, but
    // lookups stop at the new one in front of it.
    if (h->words[0]) {
        std::optional<NodeView> first = node_at(store, h->words[0]);
        if (!first)
            return;
        if (strcasecmp(first->name, name) == 0) {
            first->words[1] = value;
            return;
        }
    }
    LKDOffset node = new_node(store, name, value);
    if (!node)
        return;
    uint32_t* words = store.objects<uint32_t>(node, 2);
    words[0] = h->words[0];
    h->words[0] = node;
    h->words[1] += 1;
}

LKDOffset NewHash(Store& store, uint32_t buckets) {
    LKDOffset hash = store.alloc(4 * (std::size_t(buckets) + 2));
    if (!hash)
        return 0;
    uint32_t* words = store.objects<uint32_t>(hash, buckets + 2);
    std::memset(words, 0, 4 * (std::size_t(buckets) + 2));
    words[0] = buckets;
    return hash;
}

uint32_t* hash_buckets(Store& store, LKDOffset hash, uint32_t* count) {
    // The count is read on its own first, since it tells how many words to check next. A count of
    // 0 is treated as damage, which also keeps HashIndex from dividing by zero.
    uint32_t* first = store.objects<uint32_t>(hash, 1);
    uint32_t* words = first && *first ? store.objects<uint32_t>(hash, std::size_t(*first) + 1) : nullptr;
    if (!words) {
        store.mark_damaged();
        return nullptr;
    }
    *count = words[0];
    return words + 1;
}

// Letters count as upper case, so names that differ only in ASCII case share a bucket. With 10
// buckets "ab" gives 65 % 10 = 5, then (66 + 2 * 5) % 10 = 6. Chains already in a store depend on
// this result; with another formula lookups would miss their names.
uint32_t HashIndex(const char* name, uint32_t buckets) {
    uint32_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        uint32_t upper = (*c >= 'a' && *c <= 'z') ? *c - 32u : *c;
        const uint32_t v = upper + 2 * h;
        // With more buckets than byte values, v stays below three times
        // their number: subtracting gives the remainder without dividing
        // for every character of the 60,000 names of TeX Live's ls-R.
        if (buckets > 255)
            h = v >= 2 * buckets ? v - 2 * buckets : v >= buckets ? v - buckets : v;
        else
            h = v % buckets;
    }
    return h;
}

void HashInsert(Store& store, LKDOffset hash, const char* name, uint32_t value) {
    uint32_t count;
    uint32_t* heads = hash_buckets(store, hash, &count);
    if (!heads)
        return;
    uint32_t& head = heads[HashIndex(name, count)];
    head = ListAppend(store, head, name, value);
}

void HashAppender::insert(const char* name, uint32_t value) {
    uint32_t count;
    uint32_t* heads = hash_buckets(store_, hash_, &count);
    if (!heads)
        return;
    if (tails_.size() != count)
        tails_.assign(count, kUnknown);
    const uint32_t bucket = HashIndex(name, count);
    // A tail is kUnknown before the first walk, 0 for a chain known to be empty, else the last
    // node's offset. Appending to this hash by other means in between leaves it stale, and the
    // next insert may then cut off the nodes added.
    LKDOffset& tail = tails_[bucket];
    if (tail == kUnknown) {
        LKDOffset last = 0;
        if (!walk_chain(store_, heads[bucket], [&](NodeView& n) {
                last = n.offset;
                return true;
            }))
            return;
        tail = last;
    }
    LKDOffset node = new_node(store_, name, value);
    if (!node)
        return;
    if (tail)
        store_.objects<uint32_t>(tail, 2)[0] = node;
    else
        heads[bucket] = node;
    tail = node;
}

// Puts the node first, so HashLookup finds it before older nodes of the same name; after
// HashInsert the older one still wins.
void HashPush(Store& store, LKDOffset hash, const char* name, uint32_t value) {
    uint32_t count;
    uint32_t* heads = hash_buckets(store, hash, &count);
    if (!heads)
        return;
    LKDOffset node = new_node(store, name, value);
    if (!node)
        return;
    uint32_t& head = heads[HashIndex(name, count)];
    store.objects<uint32_t>(node, 2)[0] = head;
    head = node;
}

void hash_each(Store& store, LKDOffset hash, const char* name, bool exact,
               const std::function<bool(NodeView&)>& visit) {
    uint32_t count;
    uint32_t* heads = hash_buckets(store, hash, &count);
    if (!heads)
        return;
    walk_chain(store, heads[HashIndex(name, count)], [&](NodeView& n) {
        bool same = exact ? std::strcmp(n.name, name) == 0 : strcasecmp(n.name, name) == 0;
        return !same || visit(n);
    });
}

uint32_t HashLookup(Store& store, LKDOffset hash, const char* name) {
    uint32_t value = 0;
    hash_each(store, hash, name, false, [&](NodeView& n) {
        value = n.words[1];
        return false;
    });
    return value;
}

}  // namespace lokadis
