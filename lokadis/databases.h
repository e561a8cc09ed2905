// The file-name databases of the TeX tree: ls-R files, aliases and the
// network package index, loaded into the store at every cache restart.
#pragma once

#include "lokadis/store.h"

#include <string>
#include <vector>

namespace lokadis {

constexpr uint32_t kFileNameBuckets = 15991;
constexpr uint32_t kAliasBuckets = 1009;

// Builds the ls-R hash, alias hash, database roots and network index.
void LoadDatabases(Store& store);

// Loads one ls-R file into hash; true when it had usable entries (its
// root is then added to the roots). A load that runs out of store space
// is taken back whole and claims no root, so its folder is searched on
// disk and the store keeps room for the searches.
bool LoadDB(Store& store, LKDOffset hash, const std::string& path);

void LoadAliasDB(Store& store, LKDOffset hash, const std::string& path);
void LoadAliasINI(Store& store, LKDOffset hash, const std::string& path);

// Setup.INI beside the common INI, and the network index it names
// ([Info] TEXMFNETMAP, whose "%s" stand for that folder, substituted as
// text; "%s/Update/ls-R.net" when it names none).
std::string setup_ini_beside(const std::string& common_ini);
std::string network_index_beside(const std::string& common_ini);

// The element list of a file type, as a search walks it.
std::vector<std::string> expand_search_path(Store& store, const char* type, std::string* extensions,
                                            std::string* make);

}  // namespace lokadis
