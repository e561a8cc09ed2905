/*
 * Reads strings from the shared arena and allocates upwards from its top towards the pool.
 */
#include "lokadis/store.h"

#include "lokadis/internal_log.h"

#include <cstring>

namespace lokadis {

const char* Store::string(LKDOffset offset) const {
    const unsigned char* start = bytes(offset, 1);
    if (!start)
        return nullptr;
    // bytes has checked the offset, so this cannot wrap; the search for the NUL stops at the
    // arena's end.
    std::size_t room = std::size_t(arena_end()) + 1 - offset;
    return std::memchr(start, 0, room) ? reinterpret_cast<const char*>(start) : nullptr;
}

LKDOffset Store::alloc(std::size_t n) {
    std::size_t rounded = (n + 7) & ~std::size_t(7);
    uint32_t top = word(kArenaTop);
    uint32_t bottom = word(kPoolBottom);
    // Rounding 13 gives 16; a result below n means it wrapped. An exact fit is refused too.
    if (rounded < n || top > bottom || rounded >= bottom - top) {
        LKDLog("ERROR: too few shared memmory, extend it.", nullptr);
        return 0;
    }
    set_word(kArenaTop, top + static_cast<uint32_t>(rounded));
    return top;
}

LKDOffset Store::strdup(const char* s) {
    std::size_t length = std::strlen(s) + 1;
    LKDOffset copy = alloc(length);
    if (copy)
        std::memcpy(bytes(copy, length), s, length);
    return copy;
}

}  // namespace lokadis
