// The fixed parts of the store that the first creator lays out below the
// arena mark (the message ring, the frame table, the console-tracking and
// image-cache areas) and the check that a store found in the mapping has
// exactly this layout.
#pragma once

#include "lokadis/store.h"

#include <cstddef>
#include <cstdint>

namespace lokadis {

constexpr uint32_t kStoreVersion = 9;
// Written last by the set-up: a store without it was left half-built by a
// creator that died, and is set up again.
constexpr uint32_t kStoreReady = 0x4C4B4439;  // "9DKL" in memory

constexpr uint32_t kRingCapacity = 1024;
constexpr uint32_t kMessageSlots = kRingCapacity + 1;  // one spare for the next post
constexpr uint32_t kRingTextLimit = 100;
constexpr uint32_t kMessageSlotSize = 4 + kRingTextLimit + 1;  // R, G, B, kind, text, NUL

constexpr uint32_t kFrameEntries = 128;
constexpr uint32_t kFrameEntrySize = 280;
constexpr uint32_t kConsoleTrackingSize = 2704;
constexpr uint32_t kImageCacheBytes = 32768;

constexpr std::size_t kDefaultStoreSize = 8000000;

// The message slots follow the index directly; the set-up allocates them so.
inline LKDOffset message_slots(LKDOffset index) { return index + ((4 * kMessageSlots + 7) & ~7u); }

// Why the store in the mapping cannot be used as it is, or nullptr when its
// header is complete and every fixed part lies inside the arena.
const char* layout_problem(const Store& store);

// Lays out a new store over whatever the mapping holds. The caller holds
// the lock.
void initialise(Store& store);

}  // namespace lokadis
