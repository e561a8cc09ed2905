// Installing one package into the user's TeX tree: every file of it is
// fetched into a hidden folder inside the tree and checked (its size, and
// its checksum from the mirror's list); only when all are sound are they
// moved into place and added to the tree's database. Every name is
// resolved inside the staging folder and the tree (confined_folder.h). A
// failure, or a kill, leaves the tree as it was (staging.h).
#pragma once

#include "tools/setup/install_settings.h"
#include "tools/setup/mirror.h"
#include "tools/setup/package_request.h"

#include <functional>
#include <string>

namespace pellix::setup {

// One line for the user; error marks the lines that say why nothing was
// installed.
using Report = std::function<void(const std::string& line, bool error)>;

// Takes back what setup programs that were killed left unfinished in the
// tree (staging.h).
void TakeBackAbandonedInstalls(const std::string& tree, const Report& report);

// True when the package was installed into tree.
bool InstallPackage(const PackageRequest& request, Mirror& mirror, const std::string& tree,
                    const InstallSettings& settings, const Report& report);

}  // namespace pellix::setup
