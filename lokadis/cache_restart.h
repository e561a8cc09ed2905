// The cache restart: everything built after the first set-up is dropped,
// and the value hashes and file databases are built anew.
#pragma once

#include "lokadis/store.h"

namespace lokadis {

// The caller holds the lock.
void LKDRestart(Store& store);

// Counts the cache restarts of the store, so that a search that ran
// without the lock can tell whether the tables it read were dropped
// meanwhile. It lives in the four bytes after "MEM" at the arena's start,
// below the mark, where no restart reaches.
uint32_t restart_generation(Store& store);

// Trace lines, posted only while tracing is on in this process.
void trace(const char* text, const char* arg);

}  // namespace lokadis
