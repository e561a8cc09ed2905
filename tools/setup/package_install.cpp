#include "tools/setup/package_install.h"

#include "lokadis/lokadis.h"
#include "platform/owned_temporary.h"
#include "tools/setup/confined_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pellix::setup {
namespace {

// The hidden folder the files wait in until all of them are sound. It lies
// in the tree, so that moving them into place is a rename; its name begins
// with a dot, so no database lists it.
class Staging {
public:
    explicit Staging(const std::string& tree) : path_(platform::create_owned_temporary_folder(tree + "/.pellix-setup-")) {
        if (!path_.empty())
            folder_ = ConfinedFolder::Open(path_);
    }
    ~Staging() {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const ConfinedFolder* folder() const { return folder_ ? &*folder_ : nullptr; }

private:
    std::string path_;
    std::optional<ConfinedFolder> folder_;
};

std::string Reason() { return std::strerror(errno); }

// Fetches and checks every file into the staging folder.
bool FetchAll(const PackageRequest& request, Mirror& mirror, const std::vector<std::string>& files,
              const ConfinedFolder& staging, const InstallSettings& settings, const Report& report) {
    std::map<std::string, std::string> sums;
    std::string error;
    switch (mirror.Checksums(request.package, {}, &sums, &error)) {
    case ChecksumList::kListed:
        break;
    case ChecksumList::kNone:
        if (settings.unchecked_allowed) {
            report("WARNING: installed unchecked ([Setup] InstallUnchecked): " + error, false);
            break;
        }
        report("ERROR: nothing is installed unchecked: " + error, true);
        return false;
    case ChecksumList::kBroken:
        report("ERROR: " + error, true);
        return false;
    }
    for (const std::string& relative : files) {
        report("Fetching " + relative, false);
        Descriptor target = staging.Create(relative);
        if (!target) {
            report("ERROR: can't write " + staging.path() + "/" + relative + ": " + Reason(), true);
            return false;
        }
        if (!mirror.Fetch(request.package, relative, target.get(), {}, &error)) {
            report("ERROR: " + error, true);
            return false;
        }
        auto sum = sums.find(relative);
        if (sum == sums.end() && !sums.empty() && !settings.unchecked_allowed) {
            report("ERROR: not in the checksum list: " + relative, true);
            return false;
        }
        if (sum != sums.end() && FileSha256(target.get()) != sum->second) {
            report("ERROR: checksum mismatch (the mirror lists " + sum->second + "): " + relative, true);
            return false;
        }
    }
    return true;
}

// Moves the checked files into the tree; on a failure the ones moved so
// far are taken out again.
bool MoveIntoTree(const std::vector<std::string>& files, const ConfinedFolder& staging, const ConfinedFolder& tree,
                  const Report& report) {
    std::vector<std::string> moved;
    for (const std::string& relative : files) {
        auto from = staging.Locate(relative, false);
        auto to = from ? tree.Locate(relative, true) : std::nullopt;
        if (!to || renameat(from->folder.get(), from->leaf.c_str(), to->folder.get(), to->leaf.c_str()) != 0) {
            report("ERROR: can't install " + tree.path() + "/" + relative + ": " + Reason(), true);
            for (const std::string& done : moved)
                if (auto place = tree.Locate(done, false))
                    unlinkat(place->folder.get(), place->leaf.c_str(), 0);
            return false;
        }
        moved.push_back(relative);
    }
    for (const std::string& done : moved)
        LKDNewFile((tree.path() + "/" + done).c_str());
    return true;
}

}  // namespace

bool InstallPackage(const PackageRequest& request, Mirror& mirror, const std::string& tree_path,
                    const InstallSettings& settings, const Report& report) {
    const std::string what = "package " + request.package + " from " + mirror.location();
    std::vector<std::string> refused;
    std::vector<std::string> files = PackageFiles(request, &refused);
    for (const std::string& path : refused)
        report("WARNING: unsafe path in the index, passed over: " + path, false);
    if (files.empty()) {
        report("ERROR: the index lists no files of " + what, true);
        return false;
    }
    std::error_code made;
    fs::create_directories(tree_path, made);
    auto tree = ConfinedFolder::Open(tree_path);
    if (!tree) {
        report("ERROR: can't open the TeX tree " + tree_path + ": " + Reason(), true);
        return false;
    }
    Staging staging(tree_path);
    if (!staging.folder()) {
        report("ERROR: can't write into " + tree_path + ": " + Reason(), true);
        return false;
    }
    if (!FetchAll(request, mirror, files, *staging.folder(), settings, report) ||
        !MoveIntoTree(files, *staging.folder(), *tree, report)) {
        report("ERROR: nothing of " + what + " was installed", true);
        return false;
    }
    report("Installed " + what + " into " + tree_path + " (" + std::to_string(files.size()) + " files)", false);
    return true;
}

}  // namespace pellix::setup
