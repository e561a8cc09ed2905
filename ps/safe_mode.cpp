#include "ps/safe_mode.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel_search.h"
#include "ps/safe_roots.h"
#include "ps/vm.h"

namespace {

using Clock = std::chrono::steady_clock;

bool process_safe = false;
int document_depth = 0;
// Set once document content runs in the outermost document scope (for a
// process made safe as a whole, always): from then on nothing may load
// with privileges.
bool content_ran = false;
// Privileged resource loads in progress.
int resource_depth = 0;
bool quit_ends_run = false;
bool quit_pending = false;

std::string document_folder;
std::set<std::string> found_files;
std::vector<std::string> tree_roots;
bool tree_roots_known = false;
std::string scratch_folder;

// Seconds; below 0 until read from the configuration.
double time_limit = -1;
constexpr double DEFAULT_TIME_LIMIT = 10.0;
// The renderer's own work on a page gets this many times the limit in
// all: it stops a page whose trusted procedures a document managed to
// lead astray.
constexpr double PAGE_LIMIT_FACTOR = 6.0;
bool clock_armed = false;
Clock::time_point page_started;
Clock::duration content_used{};
Clock::time_point content_started;
int content_depth = 0;
bool timed_out = false;
bool hard_stopped = false;
int check_countdown = 0;
// Within an own clock: the makes it may still set aside.
bool own_clock = false;
int makes_left = 0;
constexpr int MAKES_SET_ASIDE = 4;

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

// The real path of a file or folder, or empty when it cannot be resolved.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool inside(const std::string& path, const std::string& root) {
    if (root.empty() || path.empty()) return false;
    return path == root || (path.compare(0, root.size(), root) == 0 &&
                            (root.back() == '/' || path[root.size()] == '/'));
}

// TeX's font metrics, virtual fonts and bitmaps: data the font loader
// reads, never code it runs, so a document may bring its own (a font made
// by METAFONT in the document's folder) even into a load into global VM.
bool font_data_file(const std::string& path) {
    static const char* const kData[] = {".tfm", ".vf", ".ofm", ".ovf"};
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Bitmaps are named for their resolution: cmr10.600pk.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.size() > dot + 3 && name.compare(name.size() - 2, 2, "pk") == 0 &&
        std::all_of(name.begin() + dot + 1, name.end() - 2, [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    for (const char* end : kData) {
        const size_t n = std::strlen(end);
        if (name.size() > n && name.compare(name.size() - n, n, end) == 0) return true;
    }
    return false;
}

// The resolved path of a file that may not exist yet: its folder resolved,
// its last part as given. Empty for a last part that is a link, "." or "..".
std::string resolved_new_file(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return {};
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return {};
    std::string where = resolved(folder);
    if (where.empty()) return {};
    return (where == "/" ? "" : where) + "/" + last;
}

const std::vector<std::string>& texmf_roots() {
    if (!tree_roots_known) {
        tree_roots_known = true;
        for (const std::string& root : PS_TeXTreeRoots(LKDVar)) {
            std::string real = resolved(root);
            if (!real.empty() && real != "/") tree_roots.push_back(real);
        }
    }
    return tree_roots;
}

// A store of content into one of the program's global dictionaries, put
// back when the outermost document scope ends; the first store into an
// entry keeps what it replaced.
struct GlobalStore {
    PSDict* dict;
    int64_t key;
    PSObject old;  // PS_DELETE when the key was not there
};
std::vector<GlobalStore> global_stores;
std::set<std::pair<const PSDict*, int64_t>> kept_entries;
std::vector<void (*)()> document_end_hooks;

// The allocation mode when the outermost document scope began: what
// content left behind ("true setglobal" without its restore) goes with
// the document.
int alloc_mode_before = 0;
PSDict* dyna_context_before = nullptr;

void update_global_target() { PS_GlobalToContent = PS_GlobalVMClosed(); }

// Made by document content in global VM: the document's own sandbox.
bool content_owns(const void* address) { return address && VM_Holds(&PS_ContentGlobalVM, address); }

void remove_scratch() {
    if (scratch_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(scratch_folder, ignored);
    scratch_folder.clear();
}

}  // namespace

bool PS_SafeModeOn = false;

void PS_SetSafeMode() {
    process_safe = true;
    PS_SafeModeOn = true;
    content_ran = true;
    update_global_target();
}

int PS_BeginDocument() {
    if (document_depth == 0) {
        alloc_mode_before = PS_AllocMode;
        dyna_context_before = PS_DynaContext;
        if (!process_safe) content_ran = false;
    }
    const int token = document_depth++;
    PS_SafeModeOn = true;
    update_global_target();
    return token;
}

void PS_EndDocument(int token) {
    document_depth = token < 0 ? 0 : token;
    PS_SafeModeOn = process_safe || document_depth > 0;
    if (document_depth == 0) {
        PS_AllocMode = alloc_mode_before;
        PS_DynaContext = dyna_context_before;
    }
    if (document_depth == 0 && !process_safe) {
        PS_UndoDocumentChanges();
        remove_scratch();
        clock_armed = false;
    }
    update_global_target();
}

int32_t PS_SafeCheck() { return PS_SafeMode() ? PSE_invalidaccess : 0; }

bool PS_GlobalVMClosed() { return PS_SafeMode() && resource_depth == 0; }

bool PS_ContentOwnsGlobal(const void* address) { return content_owns(address); }

int32_t PS_SafeDictStoreCheck(const PSDict* dict, int64_t key, const PSObject* value) {
    (void)value;
    if (!PS_GlobalVMClosed() || !dict || !(dict->flags & PS_DICT_GLOBAL) || content_owns(dict)) return 0;
    // A key of systemdict would hide the program's operator from its own
    // procedures for the rest of the document.
    if (PS_lookup(PS_systemdict, key)) return PSE_invalidaccess;
    if (kept_entries.insert({dict, key}).second) {
        const PSObject* old = PS_lookup(dict, key);
        global_stores.push_back({const_cast<PSDict*>(dict), key, old ? *old : PS_make(PS_DELETE)});
    }
    return 0;
}

int32_t PS_SafeGlobalObjectCheck(const PSObject& object) {
    if (!PS_isglobal(object) || !PS_GlobalVMClosed()) return 0;
    return content_owns(object.value.pointer) ? 0 : PSE_invalidaccess;
}

int32_t PS_SafeHeaderChangeCheck(const PSDict* dict) {
    if (!dict || !(dict->flags & PS_DICT_GLOBAL) || !PS_GlobalVMClosed()) return 0;
    return content_owns(dict) ? 0 : PSE_invalidaccess;
}

void PS_UndoDocumentChanges() {
    for (auto s = global_stores.rbegin(); s != global_stores.rend(); ++s) PS_undoentry(s->dict, s->key, s->old);
    global_stores.clear();
    kept_entries.clear();
    for (void (*put_back)() : document_end_hooks) put_back();
}

void PS_AtDocumentEnd(void (*put_back)()) {
    if (std::find(document_end_hooks.begin(), document_end_hooks.end(), put_back) == document_end_hooks.end())
        document_end_hooks.push_back(put_back);
}

bool PS_ResourceLoadAllowed() { return !PS_SafeMode() || !content_ran; }

PSResourceLoad PS_BeginResourceLoad() {
    PSResourceLoad before{PS_AllocMode, PS_DynaContext, PS_ResourceLoadAllowed(), 0};
    if (before.privileged) {
        PS_AllocMode = 1;
        PS_DynaContext = nullptr;
        ++resource_depth;
        update_global_target();
    }
    before.content = PS_BeginContent();
    return before;
}

void PS_EndResourceLoad(const PSResourceLoad& before) {
    if (before.privileged) {
        if (resource_depth > 0) --resource_depth;
        PS_AllocMode = before.alloc_mode;
        PS_DynaContext = before.dyna_context;
        update_global_target();
    }
    PS_EndContent(before.content);
}

bool PS_ResourceLoading() { return resource_depth > 0; }

void PS_SafeSetDocumentFolder(const std::string& folder) {
    document_folder = folder.empty() ? std::string() : resolved(folder);
}

const std::string& PS_SafeDocumentFolder() { return document_folder; }

void PS_SafeNoteFound(const char* path) {
    if (!path || !*path || *path == '[') return;
    std::string real = resolved(path);
    if (!real.empty()) found_files.insert(real);
}

int32_t PS_SafeReadCheck(const char* path) { return PS_SafeMode() ? PS_DocumentReadCheck(path) : 0; }

int32_t PS_SafeWriteCheck(const char* path) { return PS_SafeMode() ? PS_DocumentWriteCheck(path) : 0; }

int32_t PS_DocumentReadCheck(const char* path) {
    std::string real = resolved(path);
    if (real.empty()) {
        // A file that is not there: refused the same way, so that a
        // document cannot probe for names outside its reach.
        return PSE_invalidfileaccess;
    }
    // What loads into global VM comes from the installation alone: a
    // font in the document's folder is the document's code. A file
    // Lokadis found elsewhere is the installation's, as is a font it had
    // made on demand into the user's TEXMFVAR, outside the TeX tree's roots.
    const bool installation_only = resource_depth > 0 && !font_data_file(real);
    const bool documents_own = inside(real, document_folder) || inside(real, scratch_folder);
    if (found_files.count(real) && !(installation_only && documents_own)) return 0;
    if (!installation_only && documents_own) return 0;
    for (const std::string& root : texmf_roots())
        if (inside(real, root)) return 0;
    return PSE_invalidfileaccess;
}

int32_t PS_DocumentWriteCheck(const char* path) {
    std::string target = resolved_new_file(path);
    if (target.empty() || scratch_folder.empty()) return PSE_invalidfileaccess;
    return inside(target, scratch_folder) && target != scratch_folder ? 0 : PSE_invalidfileaccess;
}

std::string PS_SafeScratchFolder() {
    if (!scratch_folder.empty()) return scratch_folder;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellix-scratch-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return {};
    scratch_folder = resolved(name.data());
    static bool registered = false;
    if (!registered) registered = atexit(remove_scratch) == 0;
    return scratch_folder;
}

void PS_SetContentTimeLimit(double seconds) { time_limit = seconds > 0 ? seconds : 0; }

double PS_ContentTimeLimit() {
    if (time_limit < 0) {
        const char* value = PS_configvalue("PostScript", "ContentTimeLimit");
        PS_SetContentTimeLimit(value && *value ? std::atof(value) : DEFAULT_TIME_LIMIT);
    }
    return time_limit;
}

void PS_ResetContentTime() {
    PS_ContentTimeLimit();
    clock_armed = true;
    page_started = Clock::now();
    content_used = {};
    content_started = page_started;
    timed_out = hard_stopped = false;
    check_countdown = 0;
}

int PS_BeginContent() {
    if (resource_depth == 0 && PS_SafeMode()) content_ran = true;
    if (content_depth == 0) {
        content_started = Clock::now();
        check_countdown = 0;
    }
    return content_depth++;
}

void PS_EndContent(int token) {
    const int depth = token < 0 ? 0 : token;
    if (content_depth > 0 && depth == 0) content_used += Clock::now() - content_started;
    content_depth = depth;
}

void PS_SetAsideTime(double value) {
    page_started += seconds(value);
    content_started += seconds(value);
}

PSOwnClock PS_BeginOwnClock() {
    const PSOwnClock paused{Clock::now(), page_started, content_started, content_used,
                            timed_out,    hard_stopped, own_clock,       makes_left};
    page_started = content_started = paused.began;
    content_used = {};
    timed_out = hard_stopped = false;
    check_countdown = 0;
    own_clock = true;
    makes_left = MAKES_SET_ASIDE;
    return paused;
}

bool PS_EndOwnClock(const PSOwnClock& paused) {
    const bool ran_out = timed_out;
    // The page's clocks go on from where they stood.
    const Clock::duration away = Clock::now() - paused.began;
    page_started = paused.page_started + away;
    content_started = paused.content_started + away;
    content_used = paused.content_used;
    timed_out = paused.timed_out;
    hard_stopped = paused.hard_stopped;
    check_countdown = 0;
    own_clock = paused.outer;
    makes_left = paused.makes_set_aside;
    return ran_out;
}

void PS_MakeTook(double value) {
    if (!own_clock || makes_left <= 0) return;
    --makes_left;
    PS_SetAsideTime(value);
}

bool PS_ContentTimedOut() { return timed_out; }

void PS_MarkContentTimedOut() { timed_out = true; }

int32_t PS_ContentTimeCheck() {
    if (!clock_armed || time_limit <= 0 || !PS_SafeMode()) return 0;
    if (hard_stopped || (timed_out && content_depth > 0)) return PSE_interrupt;
    // The clock is read once in a while: calls are far more frequent
    // than the limit needs.
    if (--check_countdown > 0) return 0;
    return PS_ContentTimeCheckNow();
}

int32_t PS_ContentTimeCheckNow() {
    if (!clock_armed || time_limit <= 0 || !PS_SafeMode()) return 0;
    if (hard_stopped || (timed_out && content_depth > 0)) return PSE_interrupt;
    check_countdown = 256;
    const Clock::time_point now = Clock::now();
    if (content_depth > 0 && content_used + (now - content_started) >= seconds(time_limit)) {
        timed_out = true;
        return PSE_interrupt;
    }
    if (now - page_started >= seconds(time_limit * PAGE_LIMIT_FACTOR)) {
        timed_out = hard_stopped = true;
        return PSE_interrupt;
    }
    return 0;
}

void PS_SetQuitEndsRun(bool ends_run) { quit_ends_run = ends_run; }
bool PS_QuitEndsRun() { return quit_ends_run; }

bool PS_QuitPending() { return quit_pending; }
void PS_SetQuitPending(bool pending) { quit_pending = pending; }
