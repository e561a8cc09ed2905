// The cache restart: everything built after the first set-up is dropped,
// and the value hashes and file databases are built anew.
#pragma once

#include "lokadis/store.h"

namespace lokadis {

// The caller holds the lock.
void LKDRestart(Store& store);

// Trace lines, posted only while tracing is on in this process.
void trace(const char* text, const char* arg);

}  // namespace lokadis
