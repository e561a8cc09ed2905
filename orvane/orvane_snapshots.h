// The paused snapshots of a job's engine, oldest first. Each one is a
// process waiting on its own socket; closing the socket ends it.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "orvane/orvane_outputs.h"
#include "orvane/orvane_page_policy.h"

namespace orvane {

struct Snapshot {
    int socket = -1;
    pid_t pid = -1;
    int32_t kind = 0;                     // a SnapshotKind
    int32_t pages = 0;                    // pages shipped out before it
    bool rerun_certain = false;           // its pass will be typeset again
    int64_t dvi_bytes = 0;                // DVI bytes it had written out
    std::map<std::string, int32_t> consumed;   // lines read per file
    OutputsMark outputs;

    int32_t consumed_of(const std::string& name) const;
};

class Snapshots {
public:
    Snapshots() = default;
    ~Snapshots() { clear(); }
    Snapshots(const Snapshots&) = delete;
    Snapshots& operator=(const Snapshots&) = delete;

    void add(Snapshot snapshot) { list_.push_back(std::move(snapshot)); }
    // Puts `snapshot` before the one at `index` (the size: after all).
    void insert(size_t index, Snapshot snapshot) { list_.insert(list_.begin() + static_cast<long>(index), std::move(snapshot)); }
    size_t size() const { return list_.size(); }
    Snapshot& operator[](size_t index) { return list_[index]; }
    const Snapshot& operator[](size_t index) const { return list_[index]; }

    // The newest snapshot that had read fewer than `line` lines of
    // `name` (lines from 1), or -1.
    int newest_before(const std::string& name, int line) const;
    // The newest snapshot that had looked up none of `names`, or -1.
    int newest_not_reading(const std::vector<std::string>& names) const;
    // Takes every snapshot after `index` out of the list; they end at the
    // next end_discarded().
    void discard_after(int index);
    // Ends the snapshots taken out since the last call. Their processes'
    // memory is torn down meanwhile, which slows by half whatever else runs
    // then on a busy machine (the runner that goes on from an edit, the
    // program composing the edit's page): an edit's pages, and the paint
    // that shows them, come first.
    void end_discarded();
    // Ends every snapshot at once.
    void clear()
    {
        discard_after(-1);
        end_discarded();
    }
    // Ends page snapshots until at most `limit` remain: each time the
    // younger of the two closest neighbours, never `keep`, `also_keep`, the
    // newest, nor those of the `near` pages after `keep`'s (where the
    // latest edit was, and the next keystrokes most likely are). The two
    // indexes follow the snapshots they name.
    void thin(size_t limit, int* keep, int* also_keep, int32_t near);

private:
    void end(Snapshot& snapshot);
    std::vector<Snapshot> list_;
    std::vector<int> discarded_;   // the sockets of the snapshots taken out
};

}  // namespace orvane
