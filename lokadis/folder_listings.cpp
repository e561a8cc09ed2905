/*
 * Lists folders and keeps the listings in a map shared by the process's threads. A call first
 * stats the folder, then either hands out the kept listing, if identity and times still match, or
 * reads the folder anew. Listings are shared and constant, so one that a search still holds
 * outlives its replacement in the map.
 */
#include "lokadis/folder_listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace lokadis {
namespace {

struct Kept {
    timespec modified{};
    timespec changed{};
    std::shared_ptr<const FolderListing> listing;
};

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

FolderListing::Kind kind_of(unsigned char type) {
    switch (type) {
    case DT_DIR:
        return FolderListing::Kind::kFolder;
    // A link may lead to a folder, so its kind stays open, as when the file system reports no
    // type.
    case DT_LNK:
    case DT_UNKNOWN:
        return FolderListing::Kind::kUnknown;
    default:
        return FolderListing::Kind::kOther;
    }
}

void read_listing(const std::string& folder, FolderListing& listing) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    listing.listed = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Must come before the next line, which moves name away.
        listing.names.insert(name);
        listing.entries.push_back({std::move(name), kind_of(entry->d_type)});
    }
    closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderListing::Entry& a, const FolderListing::Entry& b) { return a.name < b.name; });
}

}  // namespace

std::shared_ptr<const FolderListing> folder_listing(const std::string& folder) {
    constexpr time_t kRacySeconds = 2;
    // Never destroyed: a thread may still search while the process ends.
    static std::mutex& guard = *new std::mutex;
    static std::unordered_map<std::string, Kept>& kept = *new std::unordered_map<std::string, Kept>;

    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    {
        // Held for the map alone, not while reading the disk; two threads may therefore list one
        // folder at once, and the later one's listing is kept.
        std::lock_guard<std::mutex> lock(guard);
        auto found = kept.find(folder);
        if (found != kept.end() && found->second.listing->device == st.st_dev &&
            found->second.listing->inode == st.st_ino && same_time(found->second.modified, st.st_mtim) &&
            same_time(found->second.changed, st.st_ctim))
            return found->second.listing;
    }
    auto listing = std::make_shared<FolderListing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    read_listing(folder, *listing);
    if (listing->listed && std::time(nullptr) - st.st_mtim.tv_sec > kRacySeconds) {
        std::lock_guard<std::mutex> lock(guard);
        // The times are from before the reading, so a change made during it shows as a difference
        // on the next call. With a folder modified at second 100, a listing finished at 102 is not
        // kept, one at 103 is.
        kept[folder] = Kept{st.st_mtim, st.st_ctim, listing};
    }
    return listing;
}

}  // namespace lokadis
