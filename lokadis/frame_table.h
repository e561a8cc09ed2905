// One entry of the window registry in the shared store.
#pragma once

#include "lokadis/store_layout.h"

#include <cstdint>

namespace lokadis {

constexpr int kFrameNameSize = 260;  // 259 characters and a NUL

// A registered window's handle is its process id shifted left by this
// many bits, or'ed with the process's own window number.
constexpr int kWindowNumberBits = 10;  // Linux process ids have at most 22 bits

struct FrameEntry {
    // Start time of the registering process (clock ticks after boot), so that
    // a later process that got the same id is not taken for it.
    uint64_t start_time;
    uint32_t pid;
    uint32_t window;             // 0: registered without a live window
    char name[kFrameNameSize];   // empty: the entry is free
    char padding[4];
};
static_assert(sizeof(FrameEntry) == kFrameEntrySize);

// Clears the window handle of every entry this process registered: its
// names stay, but are neither found nor listed. Run when the process leaves
// the store; the caller holds the lock over a store of sound layout.
void clear_window_handles_of_this_process(Store& store);

}  // namespace lokadis
