// The entries of the folders a search walks on disk (the trees no file
// database covers, such as a TEXMFVAR that font making filled), listed
// once for the process: a walk for every new name read each folder of
// such a tree again and stat'ed every entry.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace lokadis {

struct FolderListing {
    enum class Kind { kFolder, kOther, kUnknown };  // kUnknown: a link or a type readdir did not give
    struct Entry {
        std::string name;
        Kind kind;
    };
    dev_t device = 0;
    ino_t inode = 0;
    bool listed = false;                     // false: a folder that could not be read (entries empty)
    std::vector<Entry> entries;              // sorted by name, without "." and ".."
    std::unordered_set<std::string> names;   // the same names, to look one up
};

// The listing of folder as it is now, or nullptr when it cannot be stat'ed
// or is no folder. The folder is stat'ed on every call and listed again
// when its identity, modification or change time differs from the kept
// listing's (an entry added, removed or renamed changes the modification
// time). A listing of a folder modified within two seconds is not kept: a
// change in the same clock tick would leave the time as it was.
std::shared_ptr<const FolderListing> folder_listing(const std::string& folder);

}  // namespace lokadis
