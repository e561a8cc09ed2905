// Making a missing file with its type's make command (TeX Live's
// mktextfm, mktexmf, mktexpk), directly or through the make tool Maklet.
#pragma once

#include "lokadis/search_modes.h"

#include <optional>
#include <string>

namespace lokadis {

// Runs the make command for name once, serialised with the makes and
// downloads of every process, and returns the path of the file made: the
// path the tool printed, when it names a readable file of that name. The
// file is added to its tree's database. Names that could be taken for
// options or leave the tree start nothing, and so does a make that made
// nothing before in this process.
std::optional<std::string> make_missing_file(const std::string& make_command, const std::string& name,
                                             const std::string& extensions, SearchSide side);

// Forgets the makes that failed in this process, so that they are tried
// again.
void forget_failed_makes();

// The lock that serialises makes and downloads of all processes.
extern const char kAutoDownloadMutex[];

}  // namespace lokadis
