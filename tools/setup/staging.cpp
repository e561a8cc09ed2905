/*
 * Moves fetched files into a tree by renames that can be undone. Install notes a step in the
 * journal, moves a file that is in the way to old/, then renames the fetched one out of new/;
 * Commit adds the line that ends all undoing. TakeBack, for a live install, and TakeBackAbandoned,
 * for one left behind, both run TakeBackSteps, which reads the journal against what new/ and old/
 * still hold. A caller checks ready(), fills incoming(), calls Install file by file and then
 * Commit.
 */
#include "tools/setup/staging.h"

#include "platform/owned_temporary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellix::setup {
namespace {

// Staging's constructor names its folder with this and TakeBackAbandoned searches by it, so both
// must use the same text.
constexpr char kMarker[] = ".pellix-setup-";
constexpr char kJournal[] = "journal";
constexpr char kIncoming[] = "new";
constexpr char kReplaced[] = "old";
// The blank belongs to the prefix: "file tex/a.sty" less its 5 characters is the path "tex/a.sty".
constexpr char kFile[] = "file ";
constexpr char kFolder[] = "folder ";
constexpr char kDone[] = "done";

// One step, on disk before it is taken. A line the disk had no room for
// is cut off again, so that the next step does not run on from it.
bool Note(const ConfinedFolder& staging, const std::string& step) {
    Descriptor journal(openat(staging.fd(), kJournal, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat before;
    if (!journal || fstat(journal.get(), &before) != 0)
        return false;
    const std::string line = step + "\n";
    // A short write sets no errno. Cleared here, it is still 0 afterwards if only part of the line
    // went out, and the cause is then given as ENOSPC.
    errno = 0;
    if (write(journal.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
        fsync(journal.get()) == 0)
        return true;
    const int cause = errno ? errno : ENOSPC;
    if (ftruncate(journal.get(), before.st_size) == 0)
        fsync(journal.get());
    // The cut and its flush may have changed errno, which callers report.
    errno = cause;
    return false;
}

// The steps the journal holds whole: a line without its line end is one
// the disk cut, and names no step that was taken.
std::vector<std::string> Steps(const ConfinedFolder& staging) {
    std::vector<std::string> steps;
    Descriptor journal = staging.OpenForReading(kJournal);
    if (!journal)
        return steps;
    std::string text;
    char block[4096];
    for (ssize_t n; (n = read(journal.get(), block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        steps.push_back(text.substr(start, end - start));
    return steps;
}

// Moves relative from one folder to the same name in another whose
// folders exist; both folders are flushed.
bool MoveBack(const ConfinedFolder& from, const ConfinedFolder& to, const std::string& relative) {
    auto source = from.Locate(relative, false);
    auto target = source ? to.Locate(relative, false) : std::nullopt;
    if (!target || renameat(source->folder.get(), source->leaf.c_str(), target->folder.get(), target->leaf.c_str()) != 0)
        return false;
    fsync(target->folder.get());
    fsync(source->folder.get());
    return true;
}

// Counts a name that is already gone as removed, since a step is noted before it is taken and may
// never have happened.
bool RemoveFromTree(const ConfinedFolder& tree, const std::string& relative, int flags) {
    auto place = tree.Locate(relative, false);
    if (!place)
        return errno == ENOENT;
    if (unlinkat(place->folder.get(), place->leaf.c_str(), flags) != 0)
        return errno == ENOENT;
    fsync(place->folder.get());
    return true;
}

TakenBack TakeBackSteps(const ConfinedFolder& tree, const ConfinedFolder& staging) {
    TakenBack result;
    std::vector<std::string> steps = Steps(staging);
    // Whole lines are compared, so an installed file called "done", noted as "file done", does not
    // end the undoing.
    if (std::find(steps.begin(), steps.end(), kDone) != steps.end())
        return result;
    auto incoming = staging.Folder(kIncoming, false);
    auto replaced = staging.Folder(kReplaced, false);
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->rfind(kFile, 0) == 0) {
            const std::string relative = step->substr(std::strlen(kFile));
            // While new/ still holds the file, the last rename in Install did not happen, so
            // whatever the tree has under that name is not from this install and stays.
            bool moved_in = !incoming || !incoming->Holds(relative);
            // Asked first, because the rename back replaces a new file already in place, which
            // then needs no removal of its own.
            if (replaced && replaced->Holds(relative)) {
                if (MoveBack(*replaced, tree, relative))
                    ++result.restored;
                else
                    result.failed.push_back("can't put back " + relative + ": " + LastError());
            } else if (moved_in && !RemoveFromTree(tree, relative, 0)) {
                result.failed.push_back("can't remove " + relative + ": " + LastError());
            }
        } else if (step->rfind(kFolder, 0) == 0) {
            // A folder that holds something else by now stays.
            RemoveFromTree(tree, step->substr(std::strlen(kFolder)), AT_REMOVEDIR);
        }
    }
    return result;
}

}  // namespace

// Keeps a reference to tree, which must outlive this object. A failure on the way leaves folder_
// or incoming_ empty, and ready() is then false.
Staging::Staging(const ConfinedFolder& tree)
    : tree_(tree), path_(platform::create_owned_temporary_folder(tree.path() + "/" + kMarker)) {
    if (path_.empty())
        return;
    // Cuts the tree's path and the slash: with the tree "/t", the name starts at character 3 of
    // "/t/.pellix-setup-...".
    folder_ = tree.Folder(path_.substr(tree.path().size() + 1), false);
    if (folder_)
        incoming_ = folder_->Folder(kIncoming, true);
}

// Taking back comes before the removal, because the journal and the replaced files lie in the
// folder removed.
Staging::~Staging() {
    if (folder_ && !settled_)
        TakeBack();
    std::error_code ignored;
    if (!path_.empty())
        fs::remove_all(path_, ignored);
}

// Needs ready() to be true. A false return undoes nothing itself: steps already taken stay in the
// journal for TakeBack or the destructor.
bool Staging::Install(const std::string& relative) {
    // The folders are noted before the file, so that taking back removes
    // the file before its folder.
    auto from = incoming_->Locate(relative, false);
    auto to = from ? tree_.Locate(relative, true,
                                  [this](const std::string& folder) { return Note(*folder_, kFolder + folder); })
                   : std::nullopt;
    if (!to || !Note(*folder_, kFile + relative))
        return false;
    struct stat st;
    // A symbolic link is looked at itself, so it is the link that is moved aside, not the file it
    // points to.
    if (fstatat(to->folder.get(), to->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A rename would move a folder aside with everything in it, so a folder in the file's
        // place is refused.
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        auto replaced = folder_->Folder(kReplaced, true);
        auto aside = replaced ? replaced->Locate(relative, true) : std::nullopt;
        if (!aside || renameat(to->folder.get(), to->leaf.c_str(), aside->folder.get(), aside->leaf.c_str()) != 0)
            return false;
        fsync(aside->folder.get());
    }
    if (renameat(from->folder.get(), from->leaf.c_str(), to->folder.get(), to->leaf.c_str()) != 0)
        return false;
    // One flush covers both changes to this folder, the old file leaving and the new one arriving.
    fsync(to->folder.get());
    return true;
}

bool Staging::Commit() {
    // If the line can't be written, settled_ stays false and the destructor takes the install
    // back.
    settled_ = Note(*folder_, kDone);
    return settled_;
}

TakenBack Staging::TakeBack() {
    // Set first, so that the destructor does not go through the journal a second time.
    settled_ = true;
    return TakeBackSteps(tree_, *folder_);
}

std::vector<std::pair<std::string, TakenBack>> TakeBackAbandoned(const ConfinedFolder& tree) {
    std::vector<std::pair<std::string, TakenBack>> abandoned;
    for (const std::string& name : platform::stale_temporaries(tree.path(), kMarker)) {
        auto staging = tree.Folder(name, false);
        // A folder that can't be opened is still listed, with an empty result.
        abandoned.emplace_back(name, staging ? TakeBackSteps(tree, *staging) : TakenBack{});
        std::error_code ignored;
        fs::remove_all(tree.path() + "/" + name, ignored);
    }
    return abandoned;
}

}  // namespace pellix::setup
