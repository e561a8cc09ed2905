// The library's own messages into the ring.
#pragma once

namespace lokadis {

// Posts "LKD-<program>: " + text + arg (arg may be NULL; text and arg
// together cut to 255 characters before the ring cuts them to its limit),
// kind 1. Safe to call while holding the store's lock.
void LKDLog(const char* text, const char* arg);

}  // namespace lokadis
