// A program run on a real full disk: a small tmpfs mounted over a folder
// in a mount namespace of the run's own (so nothing outlives it), seeded
// with the given files, then filled up to the given room. What the folder
// holds after the run is read inside that namespace, before the file
// system goes with it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace pellix::testing {

struct FullDiskRun {
    int exit_code = -1;
    std::string output;                         // the program's
    std::map<std::string, std::string> after;  // each entry of the folder: its bytes, "<folder>" for a folder
};

// Nullopt, with *why, when this machine lets no one mount a file system
// (no mount namespace): the caller skips.
std::optional<FullDiskRun> Run_On_A_Full_Disk(const std::string& folder, const std::map<std::string, std::string>& seed,
                                              std::size_t room_bytes, const std::vector<std::string>& argv,
                                              const pellix::platform::ProcessOptions& options, std::string* why);

}  // namespace pellix::testing
