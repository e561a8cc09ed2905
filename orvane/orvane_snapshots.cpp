/*
 * Searches the paused snapshots from newest to oldest for one that had not yet read the text in
 * question, and shortens their list. Discarding only sets the sockets aside to be closed later,
 * while thinning closes each one at once.
 */
#include "orvane/orvane_snapshots.h"

#include <unistd.h>


#include "orvane/orvane_wire.h"

namespace orvane {

int32_t Snapshot::consumed_of(const std::string& name) const
{
    auto found = consumed.find(name);
    return found == consumed.end() ? 0 : found->second;
}

int Snapshots::newest_before(const std::string& name, int line) const
{
    for (int i = static_cast<int>(list_.size()) - 1; i >= 0; --i)
        if (list_[i].consumed_of(name) < line)
            return i;
    return -1;
}

int Snapshots::newest_not_reading(const std::vector<std::string>& names) const
{
    for (int i = static_cast<int>(list_.size()) - 1; i >= 0; --i) {
        bool clear = true;
        for (const auto& name : names)
            if (list_[i].consumed.count(name))
                clear = false;
        if (clear)
            return i;
    }
    return -1;
}

void Snapshots::end(Snapshot& snapshot)
{
    if (snapshot.socket >= 0)
        close(snapshot.socket);
    snapshot.socket = -1;
}

void Snapshots::discard_after(int index)
{
    while (static_cast<int>(list_.size()) > index + 1) {
        if (list_.back().socket >= 0)
            discarded_.push_back(list_.back().socket);
        list_.back().socket = -1;
        list_.pop_back();
    }
}

void Snapshots::end_discarded()
{
    for (int socket : discarded_)
        close(socket);
    discarded_.clear();
}

void Snapshots::thin(size_t limit, int* keep, int* also_keep, int32_t near)
{
    auto protected_near_keep = [&](int i) {
        int32_t from = *keep >= 0 ? list_[*keep].pages : 0;
        return list_[i].pages >= from && list_[i].pages <= from + near;
    };
    auto page_count = [&] {
        size_t n = 0;
        for (const auto& snapshot : list_)
            n += snapshot.kind == SNAPSHOT_PAGE;
        return n;
    };
    while (page_count() > limit) {
        int victim = -1;
        int closest = 0;
        int previous = -1;
        for (int i = 0; i + 1 < static_cast<int>(list_.size()); ++i) {
            if (list_[i].kind != SNAPSHOT_PAGE)
                continue;
            // The oldest page snapshot has no previous one and so is never chosen. With pages 1,
            // 4, 5 and 9 and none protected, the gaps are 3 for page 4 and 1 for page 5, so page 5
            // goes.
            if (previous >= 0 && i != *keep && i != *also_keep && !protected_near_keep(i)) {
                int gap = list_[i].pages - list_[previous].pages;
                if (victim < 0 || gap < closest) {
                    victim = i;
                    closest = gap;
                }
            }
            previous = i;
        }
        // When all that remain are protected, the list stays above the limit.
        if (victim < 0)
            return;
        end(list_[victim]);
        list_.erase(list_.begin() + victim);
        // Erasing moves later entries down by one: with victim 3, index 5 becomes 4, while -1
        // stays.
        if (*keep > victim)
            --*keep;
        if (*also_keep > victim)
            --*also_keep;
    }
}

}  // namespace orvane
