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

// A test case ("Suite.Case") run again by the test program running now,
// on the full disk: the run has PELLIX_FULL_DISK_FOLDER (Full_Disk_Folder)
// naming the folder, beside options' own variables, and the case does its
// part there when it sees it. The run's exit code is the test program's.
std::optional<FullDiskRun> Run_Test_Case_On_A_Full_Disk(const std::string& test_case, const std::string& folder,
                                                        const std::map<std::string, std::string>& seed,
                                                        std::size_t room_bytes,
                                                        pellix::platform::ProcessOptions options, std::string* why);

// In such a run, the full folder; else null.
const char* Full_Disk_Folder();

}  // namespace pellix::testing
