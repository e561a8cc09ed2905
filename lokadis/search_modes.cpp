#include "lokadis/search_modes.h"

#include "lokadis/attachment.h"
#include "lokadis/cached_values.h"
#include "lokadis/process_settings.h"

#include <atomic>
#include <climits>
#include <strings.h>
#include <unistd.h>

namespace lokadis {
namespace {

std::string program_file() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The make tool itself never makes on demand: a font it cannot make would
// otherwise start it again, without end.
bool this_is_the_make_tool() {
    std::string name = program_file();
    name.erase(0, name.find_last_of('/') + 1);
    name.erase(std::min(name.find('.'), name.size()));
    return strcasecmp(name.c_str(), "maklet") == 0;
}

struct Modes {
    std::atomic<int> make[2];
    std::atomic<int> download[2];
    std::atomic<int> wait{0};
    Modes() { reset(); }
    void reset() {
        int start = this_is_the_make_tool() ? kMakeDisabled : kMakeWhenAttended;
        make[0] = make[1] = start;
        // A program's own searches install what the network index has
        // (each install on the user's confirmation; without a confirmer
        // nothing is installed); requests only report it.
        download[kInternalSearch] = kDownloadOn;
        download[kExternalSearch] = kDownloadInfo;
        wait = 0;
    }
};

Modes& modes() {
    static Modes m;
    return m;
}

bool yes(const char* value) {
    return value && (strcasecmp(value, "1") == 0 || strcasecmp(value, "yes") == 0 || strcasecmp(value, "on") == 0);
}

// On Linux a process always has some standard error; what matters is
// whether someone watches it, or whether the program's section says that
// it may make files unattended.
bool attended() {
    if (isatty(STDERR_FILENO))
        return true;
    std::string program = program_name();
    LockedStore store;
    return store && !program.empty() && yes(CachedValue(*store, program.c_str(), "AutoMake"));
}

}  // namespace

int auto_make(SearchSide side) { return modes().make[side]; }
void set_auto_make(SearchSide side, int mode) { modes().make[side] = mode; }
int auto_download(SearchSide side) { return modes().download[side]; }
void set_auto_download(SearchSide side, int mode) { modes().download[side] = mode; }
int wait_mode() { return modes().wait; }
void set_wait_mode(int mode) { modes().wait = mode; }
void reset_search_modes() { modes().reset(); }

bool make_wanted(SearchSide side) {
    int mode = auto_make(side);
    return mode < 0 || (mode == kMakeWhenAttended && attended());
}

bool make_through_tool(SearchSide side) {
    int mode = auto_make(side);
    return mode < kMakeAlways || (mode == kMakeAlways && !isatty(STDERR_FILENO));
}

std::string program_folder() {
    std::string path = program_file();
    return path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
}

}  // namespace lokadis
