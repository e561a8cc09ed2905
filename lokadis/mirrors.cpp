/*
 * Redirects found files from a source folder to copies in a mirror folder. LoadMirrors puts the
 * pairs from the INI files into a list in the store; MirrorCopy looks a path up there, copies the
 * file and hands back the new path only if the copy worked.
 */
#include "lokadis/mirrors.h"

#include "lokadis/attachment.h"
#include "lokadis/cache_restart.h"
#include "lokadis/cached_values.h"
#include "lokadis/internal_log.h"
#include "lokadis/search/dir_match.h"
#include "lokadis/store_tables.h"
#include "lokadis/variables.h"
#include "platform/ini.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace lokadis {
namespace {

constexpr std::size_t kMirrorRoom = 128;

// Makes each parent in turn: for /a/b/c.sty it makes /a and /a/b. The search starts at 1 to skip
// the root slash, and a folder that exists already is no failure.
bool make_folders_for(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        std::string folder = file.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        LKDLog("WARNING: Can't open file: ", from.c_str());
        return false;
    }
    if (!make_folders_for(to)) {
        LKDLog("ERROR: Can't create directory for file: ", to.c_str());
        return false;
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) {
        LKDLog("ERROR: Can't open for write file: ", to.c_str());
        return false;
    }
    // The flush brings out write errors, such as a full disk, before the caller switches to the
    // copy.
    return static_cast<bool>(out << in.rdbuf()) && static_cast<bool>(out.flush());
}

}  // namespace

void LoadMirrors(Store& store) {
    LKDOffset list = 0;
    // MirrorCopy takes the first match, so the order of the two files decides which entry wins.
    for (int which : {1, 0}) {
        const char* ini = ini_path(store, which);
        if (!ini)
            continue;
        for (const std::string& key : pellix::platform::ini_key_names(ini, "Mirrors")) {
            char value[256];
            pellix::platform::ini_read_string(ini, "Mirrors", key.c_str(), "", value, sizeof value);
            std::string source = expand_variables(store, key.c_str(), kMirrorRoom);
            std::string folder = expand_variables(store, value, kMirrorRoom);
            LKDOffset folder_copy = store.strdup(folder.c_str());
            if (folder_copy)
                list = ListAppend(store, list, source.c_str(), folder_copy);
        }
    }
    store.set_word(kMirrors, list);
}

void MirrorCopy(std::string& path) {
    std::string source, folder;
    {
        LockedStore store;
        if (!store)
            return;
        walk_chain(*store, store->word(kMirrors), [&](NodeView& n) {
            std::size_t length = std::string_view(n.name).size();
            // The path must go on with a separator right after the source: /net/tex covers
            // /net/tex/a.sty but not /net/texmf/a.sty. A source written with a trailing slash
            // therefore doesn't match such a path.
            if (length == 0 || !pellix::lokadis::PathPrefix(n.name, path) || length >= path.size() ||
                (path[length] != '/' && path[length] != '\\'))
                return true;
            const char* target = store->string(n.words[1]);
            // Both are copied into strings because the node may be used only under the lock.
            source = n.name;
            folder = target ? target : "-";
            return false;
        });
    }
    // A folder beginning with "-" means no mirror. As the walk has stopped at it, it also hides
    // later entries for that source.
    if (source.empty() || folder.empty() || folder[0] == '-')
        return;
    // The rest keeps its leading slash: /net/tex/a.sty with the folder /cache becomes
    // /cache/a.sty.
    std::string target = folder + path.substr(source.size());
    trace("Copy file: ", path.c_str());
    trace("To:        ", target.c_str());
    if (copy_file(path, target))
        path = target;
    else
        LKDLog("WARNING: the file will not be cached: ", path.c_str());
}

}  // namespace lokadis
