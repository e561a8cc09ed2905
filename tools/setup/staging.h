// The hidden folder in the TeX tree where an install waits: "new/" holds
// the fetched files, "old/" the tree's files they replace, and "journal"
// each step on the tree, written and flushed to disk before the step is
// taken ("folder X" before X is made, "file X" before X is replaced,
// "done" once the install is whole). An install that does not end whole
// is taken back from its journal, so the tree is left exactly as it was:
// at once when it fails, and at the next start when it was killed (the
// folder is named for its process, ".pellix-setup-<pid>-XXXXXX").
#pragma once

#include "tools/setup/confined_folder.h"

#include <optional>
#include <string>
#include <vector>

namespace pellix::setup {

// What taking an install back did.
struct TakenBack {
    int restored = 0;                  // old files put back in place
    std::vector<std::string> failed;   // steps that could not be undone, with the reason
};

class Staging {
public:
    // Makes a staging folder in tree; check ready().
    explicit Staging(const ConfinedFolder& tree);
    // Takes the install back unless it was committed, then removes the
    // folder.
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    bool ready() const { return folder_ && incoming_; }
    const std::string& path() const { return path_; }
    // Where the fetched files go, by their names in the tree.
    const ConfinedFolder& incoming() const { return *incoming_; }

    // Moves the fetched file relative into the tree, the file it replaces
    // moved aside first. False with errno set.
    bool Install(const std::string& relative);
    // The install is whole: nothing is taken back from now on.
    bool Commit();
    // Undoes every step on the tree, newest first.
    TakenBack TakeBack();

private:
    const ConfinedFolder& tree_;
    std::string path_;
    std::optional<ConfinedFolder> folder_, incoming_;
    bool settled_ = false;  // committed or taken back
};

// Takes back the installs that setup programs now gone left unfinished in
// tree and removes their folders; the names of the folders, each with
// what taking it back did.
std::vector<std::pair<std::string, TakenBack>> TakeBackAbandoned(const ConfinedFolder& tree);

}  // namespace pellix::setup
