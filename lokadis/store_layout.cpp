#include "lokadis/store_layout.h"

#include "lokadis/cache_restart.h"
#include "lokadis/config_files.h"
#include "lokadis/frame_table.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/process_settings.h"
#include "lokadis/set_up_inputs.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace lokadis {
namespace {

// A fixed part of `length` bytes at `offset` must lie between the first
// object and the arena mark, where nothing else is ever allocated.
bool fixed_part_ok(const Store& store, LKDOffset offset, std::size_t length, std::size_t alignment) {
    return offset % alignment == 0 && store.fits(offset, length) &&
           offset + length <= store.word(kArenaMark);
}

}  // namespace

const char* layout_problem(const Store& store) {
    if (store.word(kVersion) != kStoreVersion)
        return "it is of another version";
    if (store.word(kReadyMark) != kStoreReady)
        return "its set-up was never finished";
    if (store.word(kArenaEnd) != store.arena_end())
        return "its size does not match its header";
    uint32_t top = store.word(kArenaTop);
    uint32_t mark = store.word(kArenaMark);
    uint32_t bottom = store.word(kPoolBottom);
    if (mark < 8 || mark > top || top > bottom || bottom > store.arena_end() - 1)
        return "its arena bounds are broken";
    // Both last bytes stay NUL, so a walk through the pool always ends.
    if (*store.bytes(store.arena_end() - 1, 2) != 0 || *store.bytes(store.arena_end(), 1) != 0)
        return "its string pool is not terminated";
    if (store.word(kMessageCapacity) != kRingCapacity ||
        store.word(kMessageTextLimit) != kRingTextLimit ||
        store.word(kMessagesStored) > kRingCapacity)
        return "its message ring has another shape";
    LKDOffset index = store.word(kMessageIndex);
    if (!fixed_part_ok(store, index, 4 * kMessageSlots, 8) ||
        !fixed_part_ok(store, message_slots(index), std::size_t(kMessageSlots) * kMessageSlotSize, 1))
        return "its message ring lies outside the arena";
    if (store.word(kFrameTableSize) != kFrameEntries * kFrameEntrySize ||
        !fixed_part_ok(store, store.word(kFrameTable), kFrameEntries * kFrameEntrySize, 8))
        return "its frame table is broken";
    if (!fixed_part_ok(store, store.word(kConsoleTracking), kConsoleTrackingSize, 8))
        return "its console-tracking area is broken";
    if (store.word(kImageCacheSize) != kImageCacheBytes ||
        !fixed_part_ok(store, store.word(kImageCache), kImageCacheBytes, 8))
        return "its image-cache area is broken";
    return nullptr;
}

namespace {

LKDOffset zeroed(Store& store, std::size_t length) {
    LKDOffset offset = store.alloc(length);
    if (offset)
        std::memset(store.bytes(offset, length), 0, length);
    return offset;
}

void lay_out_message_ring(Store& store) {
    store.set_word(kMessageCapacity, kRingCapacity);
    store.set_word(kMessageTextLimit, kRingTextLimit);
    store.set_word(kMessagesStored, 0);
    for (int i = 0; i < 4; ++i)
        store.set_word(HeaderWord(kMessageCounters + i), 0);
    LKDOffset index = zeroed(store, 4 * kMessageSlots);
    LKDOffset slots = zeroed(store, std::size_t(kMessageSlots) * kMessageSlotSize);
    if (!index || slots != message_slots(index))
        return;
    uint32_t* entries = store.objects<uint32_t>(index, kMessageSlots);
    for (uint32_t i = 0; i < kMessageSlots; ++i)
        entries[i] = slots + i * kMessageSlotSize + 4;
    store.set_word(kMessageIndex, index);
}

LKDOffset copy_of(Store& store, const std::string& text) { return text.empty() ? 0 : store.strdup(text.c_str()); }

// The user's folder and INI, and the installation's TEXMF.INI. Without a
// TEXMF.INI the store still serves messages and windows; values then come
// from the user's INI alone.
void find_configuration(Store& store) {
    store.set_word(kAppData, copy_of(store, application_data_folder()));
    note_file(shared_profile_folder() + "/Pellix.INI");
    const std::string user = prepare_user_ini();
    note_file(user);
    store.set_word(kUserIni, copy_of(store, user));
    std::string common = locate_common_ini();
    if (!common.empty()) {
        note_file(common);
        note_setup_ini_beside(common);
    }
    if (common.empty()) {
        std::fputs("Lokadis: ERROR: Can't locate TEXMF.INI file.\n", stderr);
        LKDLog("ERROR: Can't locate TEXMF.INI file.", nullptr);
    }
    store.set_word(kCommonIni, copy_of(store, common));
    if (tracing()) {
        LKDLog("Initializing ", "Pellix TeX 9 Cache Memory");
        LKDLog("Basic Cofiguration Files:", nullptr);
        LKDLog(" Common: ", common.c_str());
        LKDLog(" User: ", store.string(store.word(kUserIni)));
    }
}

}  // namespace

void initialise(Store& store) {
    // The ready mark goes first, so a creator that dies anywhere below
    // leaves a store that the next one sets up again.
    std::atomic_ref<uint32_t>(store.header()[kReadyMark]).store(0, std::memory_order_release);
    std::memset(store.header(), 0, kHeaderSize);
    store.set_word(kVersion, kStoreVersion);
    store.set_word(kArenaEnd, store.arena_end());

    // The pool starts empty: one NUL at arena end - 1; the byte after it
    // stays NUL too.
    store.set_word(kPoolBottom, store.arena_end() - 1);
    std::memset(store.bytes(store.arena_end() - 1, 2), 0, 2);

    // "MEM" takes offset 0, so no object ever has the offset that means none.
    // The word after it counts the cache restarts, the next one holds the
    // list of file databases the last restart loaded (with their stamps).
    std::memset(store.base() + kHeaderSize, 0, 16);
    std::memcpy(store.base() + kHeaderSize, "MEM", 4);
    store.set_word(kArenaTop, 16);

    // The ring comes first, so that the set-up's own messages land in it.
    lay_out_message_ring(store);
    store.set_word(kFrameTableSize, kFrameEntries * kFrameEntrySize);
    store.set_word(kFrameTable, zeroed(store, kFrameEntries * kFrameEntrySize));
    store.set_word(kConsoleTracking, zeroed(store, kConsoleTrackingSize));
    store.set_word(kImageCacheSize, kImageCacheBytes);
    store.set_word(kImageCache, zeroed(store, kImageCacheBytes));
    find_configuration(store);

    store.set_word(kArenaMark, store.word(kArenaTop));
    store.set_word(kTraceFlag, tracing() ? 1 : 0);
    LKDRestart(store);
    std::atomic_ref<uint32_t>(store.header()[kReadyMark]).store(kStoreReady, std::memory_order_release);
}

}  // namespace lokadis
