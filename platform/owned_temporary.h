// Temporary files named for the process that makes them, so that a later
// run can tell the ones a killed process left behind: "<prefix><pid>-XXXXXX"
// for a new text on its way to its name. A program looks for leftovers
// of its own kind (its marker, such as ".refkeep-") whose process is gone
// and removes them at its next start, load, save or download.
#pragma once

#include <string>

namespace pellix::platform {

// Creates "<prefix><pid>-XXXXXX" (prefix holds the folder) with
// O_CLOEXEC: its descriptor and name in *path, or -1 with errno set.
int create_owned_temporary(const std::string& prefix, std::string* path);

// Removes the files of folder named "...<marker><pid>-XXXXXX" whose
// process is gone for sure (a live process of another user counts as
// alive). Other files, and those of live processes, stay.
void remove_stale_temporaries(const std::string& folder, const std::string& marker);

}  // namespace pellix::platform
