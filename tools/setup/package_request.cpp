#include "tools/setup/package_request.h"

#include "apps/fetchy/package_index.h"
#include "lokadis/make_names.h"
#include "lokadis/search/lsr_reader.h"

#include <strings.h>
#include <sys/stat.h>

namespace pellix::setup {

std::optional<PackageRequest> ParsePackageRequest(const std::string& request) {
    for (std::size_t plus = request.find('+'); plus != std::string::npos; plus = request.find('+', plus + 1)) {
        PackageRequest parsed{request.substr(0, plus), request.substr(plus + 1)};
        struct stat st;
        if (stat(parsed.index.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::lokadis::safe_package_name(parsed.package))
            return parsed;
    }
    return std::nullopt;
}

namespace {

// The tree's own file database, and the record of what setup installed
// there: a package that brought one would replace the list of every file
// the tree holds, or what the updates go by.
bool IsTreeDatabase(const std::string& relative) {
    return strcasecmp(relative.c_str(), "ls-R") == 0 || strcasecmp(relative.c_str(), fetchy::kInstalledRecordName) == 0;
}

}  // namespace

std::vector<std::string> PackageFiles(const PackageRequest& request, std::vector<std::string>* refused) {
    const std::string prefix = ":" + request.package + ":";
    std::vector<std::string> files;
    pellix::lokadis::ReadLsRFile(request.index, [&](std::string_view directory, std::string_view name) {
        if (directory.substr(0, prefix.size()) != prefix)
            return;
        std::string relative = std::string(directory.substr(prefix.size())) + std::string(name);
        if (::lokadis::relative_path_parts(relative) && !IsTreeDatabase(relative))
            files.push_back(relative);
        else if (refused)
            refused->push_back(relative);
    });
    return files;
}

}  // namespace pellix::setup
