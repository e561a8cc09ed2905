// The search of one file on behalf of this process's program: cached for
// all processes, made on demand when missing, installed from the network
// package index on the user's confirmation.
#pragma once

#include "lokadis/search_modes.h"

#include <optional>
#include <string>

namespace lokadis {

// A file found (or made) on disk, or why there is none: "[file not found]",
// "[Can't determine Format]", "[Invalid request format]", or a network
// path (":package:...") of a file that is not installed.
struct SearchOutcome {
    std::optional<std::string> path;
    std::string status;
};

// A type beginning '*' searches again a name cached as absent; a name in
// double quotes loses them. The result is a copy: cache restarts in other
// processes cannot change it under the caller.
SearchOutcome SearchFile(const std::string& type, const std::string& name, SearchSide side);

// Forgets the cached answer for name under type in every program; returns
// the number of answers forgotten.
int ForgetCachedName(const std::string& type, const std::string& name);

}  // namespace lokadis
