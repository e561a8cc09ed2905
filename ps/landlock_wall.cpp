#include "ps/landlock_wall.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lokadis/lokadis.h"
#include "platform/runtime_dir.h"
#include "ps/safe_mode.h"
#include "ps/safe_roots.h"
#include "build_paths.h"

namespace {

// Truncation (Landlock ABI 3) by the kernel's number: the system's header
// is older than the kernels that offer it.
constexpr __u64 ACCESS_TRUNCATE = 1ULL << 14;
constexpr __u64 READ = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr __u64 WRITE_BASE = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                             LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                             LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
                             LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                             LANDLOCK_ACCESS_FS_MAKE_SYM;
// TCP bind and connect (Landlock ABI 4) by the kernel's numbers, for the
// same reason; the ruleset's attributes as those kernels read them.
constexpr __u64 ACCESS_NET_BIND_TCP = 1ULL << 0;
constexpr __u64 ACCESS_NET_CONNECT_TCP = 1ULL << 1;
struct RulesetAttributes {
    __u64 handled_access_fs;
    __u64 handled_access_net;
};
// What a rule on a file (not a folder) may grant.
constexpr __u64 FILE_RIGHTS = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE;

// Folders the system's programs and libraries are read from.
constexpr const char* SYSTEM_FOLDERS[] = {"/usr", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin",
                                          "/opt", "/proc", "/sys", "/var/lib", "/var/cache", "/run"};

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string program_folder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    return folder_of(path);
}

// What on-demand font making runs, by the names TeX Live gives it: the make
// scripts, the programs they start and kpathsea's helpers. The scripts run
// their fellows from their own folder first, then from PATH.
constexpr const char* FONT_MAKING_PROGRAMS[] = {"mktexpk", "mktextfm", "mktexmf", "kpsewhich", "kpsestat",
                                                "kpseaccess", "mf",       "mf-nowin", "gftopk",   "ps2pk",
                                                "gsftopk",    "ttf2pk",   "hbf2gf",   "gs"};

// The folder of PATH each of those programs is found in first (where a
// shell finds it).
std::vector<std::string> font_making_folders() {
    std::vector<std::string> path_folders;
    const std::string path = env_or("PATH", "");
    for (size_t from = 0; from <= path.size();) {
        const size_t colon = std::min(path.find(':', from), path.size());
        if (colon > from) path_folders.push_back(path.substr(from, colon - from));
        from = colon + 1;
    }
    std::vector<std::string> folders;
    for (const char* program : FONT_MAKING_PROGRAMS)
        for (const std::string& folder : path_folders)
            if (access((folder + "/" + program).c_str(), X_OK) == 0) {
                if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
                break;
            }
    return folders;
}

bool add_rule(int ruleset, const std::string& path, __u64 access, __u64 handled) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) access &= FILE_RIGHTS | ACCESS_TRUNCATE;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access & handled;
    rule.parent_fd = fd;
    const bool added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    close(fd);
    return added;
}

}  // namespace

PSLandlockReach PS_LandlockReach(const std::vector<std::string>& documents, const std::vector<std::string>& staging) {
    PSLandlockReach reach;
    for (const char* folder : SYSTEM_FOLDERS) reach.read.push_back(folder);
    for (const std::string& root : PS_TeXTreeRoots(LKDVar)) reach.read.push_back(root);
    reach.read.push_back(PS_SOURCE_TEXMF);
    reach.read.push_back(program_folder());
    // The make tool, wherever the suite keeps it: found now, while the
    // folders that hold it can still be listed, and run from there.
    const std::string maklet = LKDSuiteProgram("maklet");
    if (maklet.find('/') != std::string::npos) reach.read.push_back(folder_of(maklet));
    // Programs are read to be run: the folders of PATH where font making
    // finds its programs; the others (a home's own bin, ".") stay closed.
    for (const std::string& folder : font_making_folders()) reach.read.push_back(folder);
    const std::string home = env_or("HOME", "/");
    reach.read.push_back(env_or("XDG_CONFIG_HOME", home + "/.config"));
    for (const std::string& document : documents) reach.read.push_back(folder_of(document));

    reach.write.push_back("/dev");
    reach.write.push_back(env_or("TMPDIR", "/tmp"));
    reach.write.push_back(env_or("XDG_CACHE_HOME", home + "/.cache"));
    for (const std::string& root : PS_TeXVarRoots(LKDVar)) reach.write.push_back(root);
    const std::string runtime = pellix::platform::runtime_dir();
    if (!runtime.empty()) reach.write.push_back(runtime);
    if (const char* cache = LKDFind("?<$Imagecache>"); cache && *cache && *cache != '[') reach.write.push_back(cache);
    for (const std::string& folder : staging) reach.write.push_back(folder);
    return reach;
}

bool PS_RaiseLandlock(const PSLandlockReach& reach, std::string* why) {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        *why = "the kernel offers no Landlock";
        return false;
    }
    __u64 handled = READ | WRITE_BASE;
    if (abi >= 2) handled |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) handled |= ACCESS_TRUNCATE;
    RulesetAttributes attributes{};
    attributes.handled_access_fs = handled;
    // No rule grants a port: a document's run neither listens nor reaches
    // out over TCP. Older kernels read the first field only.
    if (abi >= 4) attributes.handled_access_net = ACCESS_NET_BIND_TCP | ACCESS_NET_CONNECT_TCP;
    const size_t size = abi >= 4 ? sizeof attributes : sizeof attributes.handled_access_fs;
    const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0) {
        *why = std::string("Landlock refused a ruleset: ") + std::strerror(errno);
        return false;
    }
    for (const std::string& path : reach.read) add_rule(ruleset, path, READ, handled);
    for (const std::string& path : reach.write) add_rule(ruleset, path, handled, handled);
    const bool raised = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    if (!raised) *why = std::string("Landlock refused the restriction: ") + std::strerror(errno);
    close(ruleset);
    return raised;
}

void PS_RaiseLandlockWall(const char* tool, const std::vector<std::string>& documents,
                          const std::vector<std::string>& staging) {
    // A rule holds only a folder that exists. On a first run the user's
    // TEXMFVAR is not there yet: font making would make it, and behind the
    // wall it could not (the home is closed), so that mktexpk would fall
    // back to the shared /tmp/texfonts, also closed. It is made now.
    for (const std::string& root : PS_TeXVarRoots(LKDVar)) {
        std::error_code ignored;
        std::filesystem::create_directories(root, ignored);
    }
    // TeX Live's mktexpk puts a font made from METAFONT sources outside the
    // trees (a document's own) into the working folder, the document's,
    // which the job may not write: the make tool has it made into the
    // job's temporary folder, for this run.
    setenv("PELLIX_JOB_FONT_FOLDER", env_or("TMPDIR", "/tmp").c_str(), 1);
    std::string why;
    if (!PS_RaiseLandlock(PS_LandlockReach(documents, staging), &why))
        std::fprintf(stderr, "%s: %s: the document runs behind the safe mode alone\n", tool, why.c_str());
}
