/*
 * Installs one package in two phases: all its files are first fetched into a staging folder and
 * checked, and only then moved into the tree. InstallPackage takes the file list from the index,
 * opens the tree and a Staging on it, then runs FetchAll and MoveIntoTree, which share that
 * Staging. A failure in the first phase ends the request before a file is moved; one in the second
 * has the moves taken back. Reasons reach the user through the Report callback, while the bool
 * results only steer the control flow. TakeBackAbandonedInstalls must run before an install
 * starts, under the same lock on the tree.
 */
#include "tools/setup/package_install.h"

#include "lokadis/lokadis.h"
#include "tools/setup/confined_folder.h"
#include "tools/setup/staging.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace pellix::setup {
namespace {

// The time each transfer of one request may take: the transfer limit, cut
// to what is left of the request's.
class TimeLimits {
public:
    // The deadline is fixed here once, so the checksum list and all the files draw on one budget.
    explicit TimeLimits(const InstallSettings& settings)
        : transfer_(settings.transfer_limit), end_(std::chrono::steady_clock::now() + settings.request_limit) {}

    // False (reported) when the request's time is up.
    bool Next(std::chrono::milliseconds* limit, const Report& report) const {
        // With a transfer limit of 60 s and 12 s left of the request, *limit becomes 12 s. The
        // cast drops fractions, so less than 1 ms left counts as 0.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        *limit = std::min(transfer_, left);
        // The caller must not use *limit after false: it is then zero or negative, and
        // Mirror::Fetch takes zero as no limit.
        if (left.count() > 0)
            return true;
        report("ERROR: the request took longer than its time limit ([Setup] RequestTimeLimit)", true);
        return false;
    }

private:
    std::chrono::milliseconds transfer_;
    std::chrono::steady_clock::time_point end_;
};

// One match is enough here; a single file that the list lacks is dealt with in FetchAll's loop.
bool NamesAny(const std::map<std::string, std::string>& sums, const std::vector<std::string>& files) {
    return std::any_of(files.begin(), files.end(), [&](const std::string& file) { return sums.count(file) > 0; });
}

// Fetches and checks every file into the staging folder.
bool FetchAll(const PackageRequest& request, Mirror& mirror, const std::vector<std::string>& files,
              const ConfinedFolder& staging, const InstallSettings& settings, const Report& report) {
    const TimeLimits limits(settings);
    std::chrono::milliseconds limit;
    std::map<std::string, std::string> sums;
    std::string error;
    if (!limits.Next(&limit, report))
        return false;
    ChecksumList list = mirror.Checksums(request.package, limit, &sums, &error);
    // A list that names none of the files checks nothing: an empty file,
    // an error page served as the list, a list in another format.
    if (list == ChecksumList::kListed && !NamesAny(sums, files)) {
        // Treated like a missing list, so that the InstallUnchecked setting decides and error
        // carries the reason into either message below.
        list = ChecksumList::kNone;
        error = "the checksum list names none of its files (sha256sum's format): " + mirror.location() + "/" +
                request.package + "/SHA256SUMS";
    }
    switch (list) {
    case ChecksumList::kListed:
        break;
    case ChecksumList::kNone:
        if (settings.unchecked_allowed) {
            report("WARNING: installed unchecked ([Setup] InstallUnchecked): " + error, false);
            break;
        }
        report("ERROR: nothing is installed unchecked: " + error, true);
        return false;
    // A broken list ends the request even where unchecked installs are allowed.
    case ChecksumList::kBroken:
        report("ERROR: " + error, true);
        return false;
    }
    for (const std::string& relative : files) {
        report("Fetching " + relative, false);
        Descriptor target = staging.Create(relative);
        if (!target) {
            report("ERROR: can't write " + staging.path() + "/" + relative + ": " + LastError(), true);
            return false;
        }
        // Asked again for each file, since the earlier transfers have used up part of the
        // request's time.
        if (!limits.Next(&limit, report))
            return false;
        if (!mirror.Fetch(request.package, relative, target.get(), limit, settings.file_size_limit, &error)) {
            report("ERROR: " + error, true);
            return false;
        }
        // A write error that shows only when the data goes to disk is caught here, before the file
        // can replace one in the tree.
        if (fsync(target.get()) != 0) {
            report("ERROR: can't write " + staging.path() + "/" + relative + ": " + LastError(), true);
            return false;
        }
        // Where unchecked installs are allowed, a file the list lacks passes, but one it names
        // must still match.
        auto sum = sums.find(relative);
        if (sum == sums.end() && !settings.unchecked_allowed) {
            report("ERROR: not in the checksum list: " + relative, true);
            return false;
        }
        // FileSha256 gives an empty string for a file it cannot read, which differs from a listed
        // checksum and so ends as a mismatch.
        if (sum != sums.end() && FileSha256(target.get()) != sum->second) {
            report("ERROR: checksum mismatch (the mirror lists " + sum->second + "): " + relative, true);
            return false;
        }
    }
    return true;
}

// Moves the checked files into the tree. On a failure every step is
// taken back, and the report says whether the tree is as it was.
bool MoveIntoTree(const std::vector<std::string>& files, Staging& staging, const ConfinedFolder& tree,
                  const Report& report) {
    for (const std::string& relative : files) {
        if (staging.Install(relative))
            continue;
        // LastError is read before TakeBack, whose own system calls could replace the error.
        report("ERROR: can't install " + tree.path() + "/" + relative + ": " + LastError(), true);
        TakenBack back = staging.TakeBack();
        for (const std::string& failure : back.failed)
            report("ERROR: " + failure, true);
        // With restored at 2 the line ends in "(2 replaced files put back)"; at 0 the bracket is
        // left out.
        if (back.failed.empty())
            report("The tree is as it was" +
                       (back.restored ? " (" + std::to_string(back.restored) + " replaced files put back)"
                                      : std::string()),
                   false);
        return false;
    }
    // Runs only after the last file is in place, so that the database gains no name that a failed
    // install takes back.
    for (const std::string& done : files)
        LKDNewFile((tree.path() + "/" + done).c_str());
    if (!staging.Commit())
        report("WARNING: installed, but the install could not be marked whole: " + LastError(), false);
    return true;
}

}  // namespace

bool InstallPackage(const PackageRequest& request, Mirror& mirror, const std::string& tree_path,
                    const InstallSettings& settings, const Report& report) {
    const std::string what = "package " + request.package + " from " + mirror.location();
    std::vector<std::string> refused;
    std::vector<std::string> files = PackageFiles(request, &refused);
    // A refused path costs only a warning; the package's other files are still installed.
    for (const std::string& path : refused)
        report("WARNING: unsafe path in the index, passed over: " + path, false);
    if (files.empty()) {
        report("ERROR: the index lists no files of " + what, true);
        return false;
    }
    // The error code keeps create_directories from throwing and is not looked at, because opening
    // the tree next shows whether the folder is usable.
    std::error_code made;
    fs::create_directories(tree_path, made);
    auto tree = ConfinedFolder::Open(tree_path);
    if (!tree) {
        report("ERROR: can't open the TeX tree " + tree_path + ": " + LastError(), true);
        return false;
    }
    Staging staging(*tree);
    if (!staging.ready()) {
        report("ERROR: can't write into " + tree_path + ": " + LastError(), true);
        return false;
    }
    // The || moves nothing unless FetchAll returned true for the whole list.
    if (!FetchAll(request, mirror, files, staging.incoming(), settings, report) ||
        !MoveIntoTree(files, staging, *tree, report)) {
        report("ERROR: nothing of " + what + " was installed", true);
        return false;
    }
    report("Installed " + what + " into " + tree_path + " (" + std::to_string(files.size()) + " files)", false);
    return true;
}

// The callers hold the tree's lock, as another program's install in progress would otherwise be
// taken back as abandoned. A tree that cannot be opened is passed over without a report.
void TakeBackAbandonedInstalls(const std::string& tree_path, const Report& report) {
    auto tree = ConfinedFolder::Open(tree_path);
    if (!tree)
        return;
    for (const auto& [name, back] : TakeBackAbandoned(*tree)) {
        report("Took back an unfinished install (" + std::to_string(back.restored) + " replaced files put back): " +
                   tree_path + "/" + name,
               false);
        for (const std::string& failure : back.failed)
            report("ERROR: " + failure, true);
    }
}

}  // namespace pellix::setup
