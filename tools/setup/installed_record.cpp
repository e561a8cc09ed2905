#include "tools/setup/installed_record.h"

#include "lokadis/databases.h"
#include "platform/ini.h"
#include "platform/named_lock.h"

#include <algorithm>

namespace pellix::setup {

std::string InstalledRecordPath(const std::string& tree) { return tree + "/" + fetchy::kInstalledRecordName; }

bool RecordInstalled(const std::string& tree, const std::string& index_path, const std::string& package,
                     std::string* error) {
    fetchy::IndexPackage installed{package};
    if (auto packages = fetchy::ReadIndexPackages(index_path)) {
        auto listed = std::find_if(packages->begin(), packages->end(),
                                   [&](const fetchy::IndexPackage& entry) { return entry.name == package; });
        if (listed != packages->end())
            installed = *listed;
    }
    // Two setup programs (one serving, one updating) may record at once:
    // each rewrites the whole file, so they take turns.
    platform::NamedLock lock("setup-installed-record");
    platform::NamedLockGuard turn(lock);
    return platform::ini_write_string(InstalledRecordPath(tree), fetchy::kInstalledSection,
                                      fetchy::InstalledKey(package).c_str(),
                                      fetchy::InstalledValue(installed).c_str(), error);
}

fetchy::UpdateSettings UpdateSources(const std::string& common_ini, const std::string& tree) {
    fetchy::UpdateSettings sources;
    sources.index_path = ::lokadis::network_index_beside(common_ini);
    sources.setup_ini = ::lokadis::setup_ini_beside(common_ini);
    sources.installed_record = InstalledRecordPath(tree);
    return sources;
}

}  // namespace pellix::setup
