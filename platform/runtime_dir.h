// The per-user runtime folder: the home of every named object (locks,
// shared mappings, sockets) that programs of the suite share with each
// other. It is private to the user, so another user can neither read nor
// forge what lives there.
#pragma once

#include <string>

namespace pellix::platform {

// The folder: $PELLIX_RUNTIME_DIR, else $XDG_RUNTIME_DIR/pellix, else
// $XDG_CACHE_HOME/pellix/runtime, else $HOME/.cache/pellix/runtime. It is
// created with mode 0700 when missing (missing parents too). An existing
// folder is refused when it is a symbolic link, not a directory, not owned
// by this user, or has any group or other permission bit set.
// Returns the path, or an empty string with a readable reason in *error.
std::string runtime_dir(std::string* error = nullptr);

// The path of an object called `name` inside the runtime folder. Characters
// outside [A-Za-z0-9._-] in the name become '_', so that any object name
// (which may contain spaces or slashes) is one plain file name.
// Returns an empty string, with *error set, when the folder is refused.
std::string runtime_path(const std::string& name, const std::string& suffix,
                         std::string* error = nullptr);

}  // namespace pellix::platform
