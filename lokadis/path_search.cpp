/*
 * Walks the elements of a search path in order and asks the file database about each one before
 * touching the disk. DBLookup gives three kinds of answer, and SearchPaths steers by them: a path
 * ends the search, an empty string moves on to the next element, and no value sends that element
 * to the disk. There an element ending in a double slash goes to search_recursively, and another
 * is tried as a single folder. The store's lock is dropped before disk work, so a slow folder does
 * not hold up other users of the store. SearchDefinition is separate and reads INI files instead.
 */
#include "lokadis/path_search.h"

#include "lokadis/attachment.h"
#include "lokadis/cache_restart.h"
#include "lokadis/folder_listings.h"
#include "lokadis/internal_log.h"
#include "lokadis/search/dir_match.h"
#include "lokadis/store_tables.h"
#include "platform/ini.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lokadis {
namespace {

constexpr std::size_t kMaxCandidates = 64;

// Follows symbolic links, so a link to a folder and a link whose target is gone both fail.
bool readable_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Needs at least four characters: "/a//" counts, while "a//" is treated as a plain folder.
bool ends_with_double_separator(const std::string& element) {
    return element.size() > 3 && element.compare(element.size() - 2, 2, "//") == 0;
}

// Checks the folder itself before its subfolders, so a file higher up wins over one deeper down
// the same branch.
std::optional<std::string> scan(const std::string& folder, const FolderListing& listing, const std::string& name,
                                std::set<std::pair<dev_t, ino_t>>& visited) {
    // A folder met again was either searched without success or is still being searched further up
    // the recursion, so skipping it loses nothing.
    if (!visited.insert({listing.device, listing.inode}).second)
        return std::nullopt;
    std::string here = folder + "/" + name;
    // The listing's names can rule the file out without a disk call, but only when the folder was
    // listed and name has no subfolder part; otherwise the disk must be asked.
    bool may_be_here = !listing.listed || name.find('/') != std::string::npos || listing.names.count(name);
    if (may_be_here && readable_file(here)) {
        trace("OK: ", here.c_str());
        return here;
    }
    trace("Scan: ", folder.c_str());
    for (const FolderListing::Entry& entry : listing.entries) {
        if (entry.kind == FolderListing::Kind::kOther)
            continue;
        std::string sub = folder + "/" + entry.name;
        struct stat sub_st;
        // An entry of unknown kind costs one stat here; known folders skip that call.
        if (entry.kind == FolderListing::Kind::kUnknown && stat(sub.c_str(), &sub_st) == 0 && !S_ISDIR(sub_st.st_mode))
            continue;
        std::shared_ptr<const FolderListing> inside = folder_listing(sub);
        if (!inside) {
            // A dangling link passes lstat and is skipped silently; only an entry that cannot be
            // reached itself is logged.
            if (lstat(sub.c_str(), &sub_st) != 0)
                LKDLog("ERROR: Can't access directory: ", sub.c_str());
            continue;
        }
        if (auto found = scan(sub, *inside, name, visited))
            return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DBLookup(Store& store, const std::string& name, const std::string& element) {
    LKDOffset files = store.word(kFileNameHash);
    if (!files)
        return std::nullopt;
    std::string directory = element;
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    std::string base = name;
    // A folder part of name moves into the directory: "sub/a.tfm" under "/tex" looks for "a.tfm"
    // in "/tex/sub/". A slash in first position stays in the name.
    if (std::size_t slash = name.find_last_of('/'); slash != std::string::npos && slash > 0) {
        directory += name.substr(0, slash + 1);
        base = name.substr(slash + 1);
    }
    bool covered = false;
    walk_chain(store, store.word(kDatabaseRoots), [&](NodeView& root) {
        covered = pellix::lokadis::PathPrefix(root.name, directory);
        return !covered;
    });
    if (!covered)
        return std::nullopt;

    // The name itself comes first, so a file of that name is preferred to one reached through an
    // alias. With it counted, the list stops at 64 entries.
    std::vector<std::string> candidates{base};
    if (LKDOffset aliases = store.word(kAliasHash)) {
        hash_each(store, aliases, base.c_str(), false, [&](NodeView& alias) {
            if (const char* real = store.string(alias.words[1]))
                candidates.emplace_back(real);
            return candidates.size() < kMaxCandidates;
        });
    }
    for (const std::string& candidate : candidates) {
        std::string answer;
        hash_each(store, files, candidate.c_str(), true, [&](NodeView& file) {
            const char* folder = store.string(file.words[1]);
            if (!folder)
                return false;
            std::string path = std::string(folder) + candidate;
            // The database can list a file that has since gone, so the disk confirms each match
            // and the walk goes on to the next entry if that fails. Paths starting with ':' are
            // accepted without this check.
            if (pellix::lokadis::DirMatch(path, directory) && (path[0] == ':' || readable_file(path))) {
                answer = std::move(path);
                return false;
            }
            return true;
        });
        if (!answer.empty())
            return answer;
    }
    return std::string();
}

std::optional<std::string> search_recursively(const std::string& folder, const std::string& name) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        trace("WARNING: absent directory: ", folder.c_str());
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        trace("WARNING: is not a directory: ", folder.c_str());
        return std::nullopt;
    }
    std::shared_ptr<const FolderListing> listing = folder_listing(folder);
    if (!listing)
        return std::nullopt;
    std::set<std::pair<dev_t, ino_t>> visited;
    return scan(folder, *listing, name, visited);
}

std::optional<std::string> SearchPaths(const std::vector<std::string>& elements, const std::string& name,
                                       std::optional<LockedStore>& store) {
    // One hold of the lock serves the database lookups of elements in a
    // row; it is let go before the disk is searched.
    for (std::string element : elements) {
        if (element == ".")
            continue;
        // Only the mark is removed: an element no database covers is still searched on disk. The
        // loop works on a copy, so the caller's list keeps its mark.
        if (starts_with(element, "!!"))
            element.erase(0, 2);
        trace("Check directory: ", element.c_str());
        if (!store)
            store.emplace();
        std::optional<std::string> answer = *store ? DBLookup(**store, name, element) : std::nullopt;
        if (answer) {
            if (!answer->empty())
                return answer;
            continue;
        }
        // Must come before any disk access; the next element takes the lock again through emplace.
        store.reset();
        if (ends_with_double_separator(element)) {
            if (auto found = search_recursively(element.substr(0, element.size() - 2), name))
                return found;
        } else if (!element.empty() && element[0] != ':') {
            std::string path = element + (element.back() == '/' ? "" : "/") + name;
            if (readable_file(path))
                return path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SearchDefinition(const std::vector<std::string>& elements, const std::string& section,
                                            const std::string& name) {
    // For "cmr10" the keys are "cmr10", "cmr1*", "cmr*", "cm*", "c*" and "*". The files are the
    // inner loop, so a longer key in a later file beats a shorter one in an earlier file.
    for (std::size_t kept = name.size() + 1; kept-- > 0;) {
        bool exact = kept == name.size();
        std::string key = exact ? name : name.substr(0, kept) + "*";
        std::string stood_for = exact ? "" : name.substr(kept);
        for (const std::string& file : elements) {
            char value[256];
            pellix::platform::ini_read_string(file, section.c_str(), key.c_str(), "", value, sizeof value);
            if (!*value)
                continue;
            std::string result;
            for (const char* c = value; *c; ++c)
                result += *c == '*' ? stood_for : std::string(1, *c);
            return result;
        }
    }
    return std::nullopt;
}

}  // namespace lokadis
