#include "lokadis/database_stamps.h"

#include "lokadis/store_tables.h"

#include <sys/stat.h>

#include <chrono>

namespace lokadis {
namespace {

// The arena word after "MEM" and the restart count (laid out by the
// store's set-up, below the mark): the offset of the list of noted
// databases, each node named by its path with its stamp as value.
constexpr LKDOffset kStampListWord = 8;

constexpr uint32_t kMissing = 0;

// A digest of what changes when a file is rewritten or replaced.
uint32_t stamp_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return kMissing;
    uint64_t h = 1469598103934665603ull;
    for (uint64_t part : {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                          uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_mtim.tv_nsec)}) {
        h ^= part;
        h *= 1099511628211ull;
    }
    uint32_t stamp = static_cast<uint32_t>(h ^ (h >> 32));
    return stamp == kMissing ? 1 : stamp;
}

uint32_t* stamp_list(Store& store) { return store.objects<uint32_t>(kStampListWord); }

}  // namespace

void forget_database_stamps(Store& store) {
    if (uint32_t* list = stamp_list(store))
        *list = 0;
}

void stamp_database(Store& store, const std::string& path) {
    uint32_t* list = stamp_list(store);
    if (!list)
        return;
    uint32_t stamp = stamp_of(path);
    bool noted = false;
    walk_chain(store, *list, [&](NodeView& n) {
        if (path != n.name)
            return true;
        n.words[1] = stamp;
        noted = true;
        return false;
    });
    if (!noted)
        *list = ListAppend(store, *list, path.c_str(), stamp);
}

std::string changed_database(Store& store) {
    uint32_t* list = stamp_list(store);
    std::string changed;
    if (list)
        walk_chain(store, *list, [&](NodeView& n) {
            if (stamp_of(n.name) == n.words[1])
                return true;
            changed = n.name;
            return false;
        });
    return changed;
}

bool database_check_due() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(500);
    static Clock::time_point last_check;
    static bool checked = false;
    const Clock::time_point now = Clock::now();
    if (checked && now - last_check < kInterval)
        return false;
    checked = true;
    last_check = now;
    return true;
}

}  // namespace lokadis
