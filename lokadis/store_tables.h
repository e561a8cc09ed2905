// Lists and hash tables inside the store, linked by offsets.
//
// A node is {next, value, name}: two words and a NUL-terminated name. A
// hash is {bucket count n, n bucket heads, 0}. A plain list is the offset
// of its first node; an LRU list has a head node whose next is the first
// element and whose value counts the insertions.
//
// Every offset is checked before it is followed, and a walk stops after as
// many steps as the arena could hold nodes, so a damaged chain (one that
// leaves the arena or runs in a circle) is never followed far: the store
// is marked damaged and set up again when its lock is released.
#pragma once

#include "lokadis/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lokadis {

struct NodeView {
    LKDOffset offset;
    uint32_t* words;  // [0] next, [1] value
    const char* name;
};

// The node at offset, or nothing (and the store marked damaged).
std::optional<NodeView> node_at(Store& store, LKDOffset offset);

// Calls visit for each node of the chain starting at first, until visit
// returns false. Returns false when the chain was damaged.
bool walk_chain(Store& store, LKDOffset first, const std::function<bool(NodeView&)>& visit);

LKDOffset new_node(Store& store, const char* name, uint32_t value);
LKDOffset NewListHead(Store& store, const char* name);
// Appends a node; returns the list (the new node when the list was empty),
// or the list unchanged when the arena is full.
LKDOffset ListAppend(Store& store, LKDOffset list, const char* name, uint32_t value);

uint32_t LRU_Lookup(Store& store, LKDOffset head, const char* name);
void LRU_Insert(Store& store, LKDOffset head, const char* name, uint32_t value);

LKDOffset NewHash(Store& store, uint32_t buckets);
// The bucket heads of a hash, or nullptr when it is damaged.
uint32_t* hash_buckets(Store& store, LKDOffset hash, uint32_t* count);
uint32_t HashIndex(const char* name, uint32_t buckets);
void HashInsert(Store& store, LKDOffset hash, const char* name, uint32_t value);
void HashPush(Store& store, LKDOffset hash, const char* name, uint32_t value);

// Inserts many names into one hash as HashInsert does (each at the end of
// its chain, so that the store is the same), keeping every chain's last
// node instead of walking the chain again for each name: an ls-R lists
// README and its like in a thousand folders, whose one chain was walked
// from its start for each of them. Only for a store nobody else changes
// meanwhile (under its lock).
class HashAppender {
public:
    HashAppender(Store& store, LKDOffset hash) : store_(store), hash_(hash) {}
    void insert(const char* name, uint32_t value);

private:
    static constexpr LKDOffset kUnknown = ~LKDOffset(0);
    Store& store_;
    LKDOffset hash_;
    std::vector<LKDOffset> tails_;  // kUnknown until the chain is walked once
};
// The value of the first node of name (ASCII case ignored), 0 when none.
uint32_t HashLookup(Store& store, LKDOffset hash, const char* name);
// Calls visit for every node of name in its bucket, in order; exact case
// when exact is set.
void hash_each(Store& store, LKDOffset hash, const char* name, bool exact,
               const std::function<bool(NodeView&)>& visit);

}  // namespace lokadis
