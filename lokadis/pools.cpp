// The shared string pool, which grows downward from the arena end toward
// the arena top, and the two fixed areas handed out by address.
#include "lokadis/attachment.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/store_layout.h"

#include <cstring>

using namespace lokadis;

namespace {

void empty_pool(Store& store) {
    store.set_word(kPoolBottom, store.arena_end() - 1);
    *store.bytes(store.arena_end() - 1, 1) = 0;
}

}  // namespace

extern "C" LKD_API int LKDAddToPool(const char* s) {
    // An empty string in front would end the pool before every older entry.
    if (!s || !*s)
        return 0;
    LockedStore store;
    if (!store)
        return 0;
    std::size_t length = std::strlen(s);
    uint32_t top = store->word(kArenaTop);
    uint32_t bottom = store->word(kPoolBottom);
    if (length + 1 >= bottom - top) {
        LKDLog("ERROR: too few shared memmory, extend it.", nullptr);
        return 0;
    }
    bottom -= static_cast<uint32_t>(length + 1);
    std::memcpy(store->bytes(bottom, length + 1), s, length + 1);
    store->set_word(kPoolBottom, bottom);
    return static_cast<int>(length);
}

extern "C" LKD_API const char* LKDGetPool(void) {
    Store* store = unlocked_store();
    if (!store)
        return nullptr;
    // Read without the lock: a bottom outside the pool's range is never
    // followed; the two NULs at the arena end stop any walk.
    uint32_t bottom = store->word(kPoolBottom);
    if (bottom < store->word(kArenaTop) || bottom > store->arena_end() - 1)
        return reinterpret_cast<const char*>(store->bytes(store->arena_end(), 1));
    return reinterpret_cast<const char*>(store->bytes(bottom, 1));
}

extern "C" LKD_API void LKDClearPool(void) {
    LockedStore store;
    if (store)
        empty_pool(*store);
}

extern "C" LKD_API void LKDDeinstallPooledFonts(void) {}

extern "C" LKD_API int LKDImageCacheIndexPool(void** area, int* size) {
    Store* store = unlocked_store();
    if (!store || !area || !size)
        return 0;
    *area = store->bytes(store->word(kImageCache), kImageCacheBytes);
    *size = static_cast<int>(kImageCacheBytes);
    return *area != nullptr;
}

extern "C" LKD_API ConsoleTracking* LKDGetConsoleTracking(void) {
    Store* store = unlocked_store();
    return store ? store->objects<ConsoleTracking>(store->word(kConsoleTracking)) : nullptr;
}
