// Settings files decide where the programs look and, for Guidara's reader
// templates, which commands they run: one that another user could have
// put there, or that others may change, is passed over. The programs read
// settings only from their installation and the user's own configuration
// folders, never from the current folder.
#pragma once

#include <string>

namespace pellix::platform {

// A regular file owned by the user or by root (an installation) that no
// one else may write. false with the reason in *why ("owned by another
// user", "writable by others", "not a regular file") when it is not.
bool trusted_settings_file(const std::string& path, std::string* why = nullptr);

}  // namespace pellix::platform
