// Answers cached in the store must never be older than the file databases
// and folders they came from: every cache restart notes how each ls-R file
// (and the network index) looked on disk, and each search-path folder
// that was missing, and a search that finds one of them changed (rebuilt
// by mktexlsr, or a database or folder that has appeared since) restarts
// the cache before it answers.
#pragma once

#include "lokadis/store.h"

#include <string>

namespace lokadis {

// Starts an empty record; the restart has dropped the old one with the
// rest of the arena. The caller holds the lock.
void forget_database_stamps(Store& store);

// Notes the database at path as it is now on disk (a missing one too, so
// that its appearance counts as a change). The caller holds the lock.
void stamp_database(Store& store, const std::string& path);

// The first noted database that is no longer as it was noted, or "".
// The caller holds the lock.
std::string changed_database(Store& store);

// Whether this process's search is due to compare the databases with the
// disk: its first search is, and then one at most every half second, so a
// burst of lookups stats each database once instead of once per lookup.
// A database rebuilt (or a watched folder made) meanwhile is seen within
// that half second.
bool database_check_due();

}  // namespace lokadis
