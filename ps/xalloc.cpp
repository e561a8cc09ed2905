/*
 * Wraps malloc and free with a table from address to size, guarded by one lock. The table decides
 * what xfree accepts: a block missing from it is reported and left alone. Messages are posted with
 * the lock released, because a message handler that allocated here would otherwise wait for a lock
 * its own thread holds.
 */
#include "ps/xalloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "ps/message.h"

namespace pellix {
namespace {

// Keyed by address so that xfree finds its block in constant time: the
// editor frees one block per line and a linear search made that quadratic.
struct BlockTable {
    std::mutex lock;
    std::unordered_map<void*, size_t> sizes;
    // Sum of the sizes in the table; blocks handed out unrecorded are not in it.
    size_t total = 0;
};

BlockTable& table() {
    static BlockTable* t = new BlockTable;  // lives until exit: blocks may be freed by static destructors
    return *t;
}

void post(const char* text, const char* suffix) { PS_Message(text, suffix); }

void* allocate(size_t size, const char* tag, bool from_strdup) {
    // malloc(0) may return null, which would look like a failure, so one byte is asked for; the
    // table still records size 0.
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        if (from_strdup) {
            post("ERROR: Out of memory in strdup: ", tag);
        } else {
            char detail[300];
            std::snprintf(detail, sizeof detail, "%zu for %s", size, tag ? tag : "");
            post("ERROR: Out of memory on malloc of ", detail);
        }
        return nullptr;
    }
    BlockTable& t = table();
    bool recorded = false;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.sizes.size() < XALLOC_MAX_BLOCKS) {
            t.sizes.emplace(block, size);
            t.total += size;
            recorded = true;
        }
    }
    if (!recorded) post("ERROR: Too many allocated memory for ", tag);
    return block;
}

}  // namespace

void* xmalloc(size_t size, const char* tag) { return allocate(size, tag, false); }

int xfree(void* block, const char* tag) {
    if (!block) {
        post("ERROR: Try to deallocate NULL at ", tag);
        return -1;
    }
    BlockTable& t = table();
    {
        // Lookup, removal and free share one hold of the lock: two threads freeing the same block
        // cannot both find it, and when malloc reuses the address its old entry is already gone.
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.sizes.find(block);
        if (it != t.sizes.end()) {
            t.total -= it->second;
            t.sizes.erase(it);
            std::free(block);
            return 0;
        }
    }
    post("ERROR: xfree can't find chunk in ", tag);
    return -1;
}

char* xstrdup(const char* s) {
    if (!s) return nullptr;
    // The NUL counts, so a copy of "abc" adds 4 to xalloc_bytes.
    size_t n = std::strlen(s) + 1;
    char* copy = static_cast<char*>(allocate(n, s, true));
    if (copy) std::memcpy(copy, s, n);
    return copy;
}

size_t xalloc_blocks() {
    BlockTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.sizes.size();
}

size_t xalloc_bytes() {
    BlockTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.total;
}

}  // namespace pellix
