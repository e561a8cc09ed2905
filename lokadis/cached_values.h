// Configuration values from the user's INI and the common INI, cached in
// the store for all processes until the next cache restart.
#pragma once

#include "lokadis/store.h"

namespace lokadis {

// The value of key in section, or nullptr when neither file has it. The
// caller holds the lock; the text lives in the store.
const char* CachedValue(Store& store, const char* section, const char* key);

// Caches value (NULL forgets the entry, "" caches absence) in front of the
// older entries, and with write set also writes it to the user's INI.
// Returns whether the value was written (or, without write, cached).
bool SetCachedValue(Store& store, const char* section, const char* key, const char* value, bool write);

// The path of the common INI (which 0) or the user's INI (which 1).
const char* ini_path(Store& store, int which);

}  // namespace lokadis
