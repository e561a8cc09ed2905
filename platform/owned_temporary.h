// Temporary files named for the process that makes them, so that a later
// run can tell the ones a killed process left behind: "<prefix><pid>-XXXXXX"
// for a new text on its way to its name, "<prefix><pid>-keep-<inode>" for
// the old text of a file being written in place (a hard-linked file),
// kept until the new text is whole. A program looks for leftovers of its
// own kind (its marker, such as ".refkeep-") whose process is gone: it
// removes the first kind at its next start, load, save or download, and
// offers the second as the old text of the file with that inode, which
// may then hold a mixture of old and new text.
#pragma once

#include <string>
#include <vector>

namespace pellix::platform {

// Creates "<prefix><pid>-XXXXXX" (prefix holds the folder) with
// O_CLOEXEC, ending in `extension` (".otf") when that is a dot and up to
// eight letters or digits, for writers that tell a file's kind by its
// name: its descriptor and name in *path, or -1 with errno set.
int create_owned_temporary(const std::string& prefix, std::string* path, const std::string& extension = "");

// Creates the folder "<prefix><pid>-XXXXXX" (mode 0700): its path, or ""
// with errno set.
std::string create_owned_temporary_folder(const std::string& prefix);

// The names of the entries of folder named "...<marker><pid>-XXXXXX" whose
// process is gone for sure.
std::vector<std::string> stale_temporaries(const std::string& folder, const std::string& marker);

// Removes the files of folder named "...<marker><pid>-XXXXXX[.ext]" whose
// process is gone for sure (a live process of another user counts as
// alive). Other files, and those of live processes, stay.
void remove_stale_temporaries(const std::string& folder, const std::string& marker);

// "<prefix><pid>-keep-<inode>".
std::string kept_copy_name(const std::string& prefix, unsigned long long inode);

// The kept copy of the file with `inode` that a process now gone left in
// folder under marker; empty when there is none.
std::string stale_kept_copy(const std::string& folder, const std::string& marker, unsigned long long inode);

}  // namespace pellix::platform
