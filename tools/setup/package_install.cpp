#include "tools/setup/package_install.h"

#include "lokadis/lokadis.h"

#include <cerrno>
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
    explicit Staging(const std::string& tree) {
        std::string pattern = tree + "/.pellix-setup-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            path_ = name.data();
    }
    ~Staging() {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool MakeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return !error;
}

// Fetches and checks every file into the staging folder.
bool FetchAll(const PackageRequest& request, Mirror& mirror, const std::vector<std::string>& files,
              const std::string& staging, const Report& report) {
    std::map<std::string, std::string> sums;
    std::string error;
    if (!mirror.Checksums(request.package, &sums, &error)) {
        report("ERROR: " + error, true);
        return false;
    }
    for (const std::string& relative : files) {
        fs::path target = fs::path(staging) / relative;
        report("Fetching " + relative, false);
        if (!MakeFolders(target.parent_path()) || !mirror.Fetch(request.package, relative, target.string(), &error)) {
            report("ERROR: " + (error.empty() ? "can't make the folder of " + target.string() : error), true);
            return false;
        }
        auto sum = sums.find(relative);
        if (sum != sums.end() && FileSha256(target.string()) != sum->second) {
            report("ERROR: checksum mismatch (the mirror lists " + sum->second + "): " + relative, true);
            return false;
        }
    }
    return true;
}

// Moves the checked files into the tree; on a failure the ones moved so
// far are taken out again.
bool MoveIntoTree(const std::vector<std::string>& files, const std::string& staging, const std::string& tree,
                  const Report& report) {
    std::vector<fs::path> moved;
    for (const std::string& relative : files) {
        fs::path target = fs::path(tree) / relative;
        std::error_code error;
        if (!MakeFolders(target.parent_path()) ||
            (fs::rename(fs::path(staging) / relative, target, error), error)) {
            report("ERROR: can't install " + target.string() + (error ? ": " + error.message() : ""), true);
            for (const fs::path& done : moved)
                fs::remove(done, error);
            return false;
        }
        moved.push_back(target);
    }
    for (const fs::path& done : moved)
        LKDNewFile(done.c_str());
    return true;
}

}  // namespace

bool InstallPackage(const PackageRequest& request, Mirror& mirror, const std::string& tree, const Report& report) {
    const std::string what = "package " + request.package + " from " + mirror.location();
    std::vector<std::string> refused;
    std::vector<std::string> files = PackageFiles(request, &refused);
    for (const std::string& path : refused)
        report("WARNING: unsafe path in the index, passed over: " + path, false);
    if (files.empty()) {
        report("ERROR: the index lists no files of " + what, true);
        return false;
    }
    if (!MakeFolders(tree)) {
        report("ERROR: can't make the TeX tree " + tree, true);
        return false;
    }
    Staging staging(tree);
    if (staging.path().empty()) {
        report("ERROR: can't write into " + tree + ": " + std::strerror(errno), true);
        return false;
    }
    if (!FetchAll(request, mirror, files, staging.path(), report) ||
        !MoveIntoTree(files, staging.path(), tree, report)) {
        report("ERROR: nothing of " + what + " was installed", true);
        return false;
    }
    report("Installed " + what + " into " + tree + " (" + std::to_string(files.size()) + " files)", false);
    return true;
}

}  // namespace pellix::setup
