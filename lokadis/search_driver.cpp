/*
 * Answers a file search from a cache shared between processes, and on a miss goes on to the disk,
 * the network index and the make tool. A round looks up the cache under the store lock, copies
 * what it needs into a TypeView, searches without the lock, then locks again to store the answer.
 * The restart generation in the view ties both halves together: if it has changed, the answer is
 * not stored and SearchFile runs another round. The exported C functions wrap this and keep their
 * results per thread.
 */
#include "lokadis/search_driver.h"

#include "lokadis/attachment.h"
#include "lokadis/auto_download.h"
#include "lokadis/cache_restart.h"
#include "lokadis/database_stamps.h"
#include "lokadis/file_search.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/mirrors.h"
#include "lokadis/on_demand_make.h"
#include "lokadis/path_search.h"
#include "lokadis/process_settings.h"
#include "lokadis/store_tables.h"

#include <strings.h>
#include <vector>

namespace lokadis {
namespace {

// A cache word is 0 when nothing is known, 1 when the file is known to be absent, and otherwise
// the store offset of a path string. Comparisons with this constant rely on that order.
constexpr uint32_t kKnownAbsent = 1;
constexpr std::size_t kNameLimit = 128;
// A restart in another process while this one searched makes the search
// run again; a few rounds settle any real sequence of restarts.
constexpr int kSearchRounds = 3;

const char kNotFound[] = "[file not found]";
const char kNoFormat[] = "[Can't determine Format]";

struct Request {
    std::string type;
    std::string name;
    std::string program;      // as it was when the search began
    std::string program_key;  // the program list's key: "LKD" for none
    bool forced = false;
    SearchSide side = kInternalSearch;
};

// What a search needs of the type's record, copied out under the lock so
// that the disk can be searched without it.
struct TypeView {
    std::vector<std::string> elements;
    std::string extensions;
    std::string make;
    uint32_t generation = 0;
};

// The per-call state that changes as the search goes on.
struct CallState {
    // Lives across all rounds of one call, so that a repeated round neither downloads nor makes
    // the same file a second time.
    int download;
    bool made = false;
};

SearchOutcome not_found() { return {std::nullopt, kNotFound}; }

bool network_path(const std::string& path) { return !path.empty() && path[0] == ':'; }

std::vector<std::string> list_names(Store& store, LKDOffset list) {
    std::vector<std::string> names;
    walk_chain(store, list, [&](NodeView& n) {
        names.emplace_back(n.name);
        return true;
    });
    return names;
}

// Must run under the lock that words was found under. The generation is read under that same lock,
// so it belongs to exactly the data copied here.
TypeView view_of(Store& store, const uint32_t* words) {
    TypeView view;
    view.elements = list_names(store, words[kTypePaths]);
    if (const char* list = words[kTypeExtensions] ? store.string(words[kTypeExtensions]) : nullptr)
        view.extensions = list;
    if (const char* make = words[kTypeMake] ? store.string(words[kTypeMake]) : nullptr)
        view.make = make;
    view.generation = restart_generation(store);
    return view;
}

// The names to search: the name as it is when it has an extension or the
// type has none, else the name with each of the type's extensions.
std::vector<std::string> names_to_search(const std::string& name, const std::string& extensions) {
    if (extensions.empty() || name.find('.') != std::string::npos)
        return {name};
    std::vector<std::string> names;
    // The list is a run of extensions without separators: ".tfm.pfb" with the name "x" gives
    // "x.tfm" and then "x.pfb". For the last one next is npos, and substr takes the rest.
    for (std::size_t start = extensions.find('.'); start != std::string::npos;) {
        std::size_t next = extensions.find('.', start + 1);
        names.push_back(name + extensions.substr(start, next - start));
        start = next;
    }
    return names.empty() ? std::vector<std::string>{name} : names;
}

// The lock in held (the one the cache was looked up under) serves the
// first database lookups; it is let go before anything else.
std::optional<std::string> search_along(const TypeView& view, const Request& r, std::optional<LockedStore>& held) {
    if (view.elements.empty()) {
        held.reset();
        LKDLog("There is no path for file type: ", r.type.c_str());
        return std::nullopt;
    }
    for (const std::string& candidate : names_to_search(r.name, view.extensions)) {
        std::optional<std::string> found;
        if (r.program[0] == '[') {
            held.reset();
            trace("Search Definition: ", candidate.c_str());
            // A program name such as "[abc]" selects a search for definitions, with the text
            // between the brackets, "abc", passed along.
            found = SearchDefinition(view.elements, r.program.substr(1, r.program.find(']') - 1), candidate);
        } else {
            trace("Search File: ", candidate.c_str());
            found = SearchPaths(view.elements, candidate, held);
        }
        if (found)
            return found;
    }
    return std::nullopt;
}

// Stores answer for the request's name unless a restart came between.
// Returns the entry's value word afterwards, or nullptr.
uint32_t* cache_entry(Store& store, const Request& r, const TypeView& view, uint32_t** record_out) {
    // After a restart the record pointer is left as the caller set it. A null result with a record
    // set therefore means that the name has no entry yet and can be inserted.
    if (restart_generation(store) != view.generation)
        return nullptr;
    uint32_t* words = FindFormatWords(store, r.program_key.c_str(), r.type.c_str());
    if (record_out)
        *record_out = words;
    return words ? cached_answer(store, words[kTypeCache], r.name.c_str()) : nullptr;
}

// Takes a lock of its own, so the caller must have let go of the one in held. Failing to store the
// path is harmless to the search, which already has its answer.
void cache_network_path(const Request& r, const TypeView& view, const std::string& path) {
    LockedStore store;
    uint32_t* words = nullptr;
    uint32_t* entry = store ? cache_entry(*store, r, view, &words) : nullptr;
    if (!words)
        return;
    const char* cached = entry && *entry > kKnownAbsent ? store->string(*entry) : nullptr;
    // An unchanged path is left alone, so that repeated searches do not add further copies of the
    // string to the store.
    if (cached && path == cached)
        return;
    if (LKDOffset copy = store->strdup(path.c_str())) {
        if (entry)
            *entry = copy;
        else
            HashInsert(*store, words[kTypeCache], r.name.c_str(), copy);
    }
}

enum class Round { kDone, kRestarted };

// One search round: the cache, the disk, the network index, the make.
Round search_round(const Request& r, CallState& st, SearchOutcome& outcome) {
    TypeView view;
    // Declared outside the block so that the lock outlives it: the first database lookups in
    // search_along then see the same state as the cache lookup.
    std::optional<LockedStore> held;
    {
        LockedStore& store = held.emplace();
        if (!store) {
            outcome = not_found();
            return Round::kDone;
        }
        // Comes before the record and its cache are looked up, so that answers drawn from the old
        // database are not used.
        if (std::string changed = database_check_due() ? changed_database(*store) : ""; !changed.empty()) {
            LKDLog("INFO: the file database changed, the cache restarts: ", changed.c_str());
            LKDRestart(*store);
        }
        uint32_t* words = FindFormatWords(*store, r.program_key.c_str(), r.type.c_str());
        if (!words) {
            outcome = {std::nullopt, kNoFormat};
            return Round::kDone;
        }
        uint32_t* entry = cached_answer(*store, words[kTypeCache], r.name.c_str());
        uint32_t cached = entry ? *entry : 0;
        // A forced search passes over only the known absence; a path already in the cache still
        // answers it.
        if (cached == kKnownAbsent && !r.forced) {
            outcome = not_found();
            return Round::kDone;
        }
        if (cached > kKnownAbsent) {
            const char* path = store->string(cached);
            if (path && !network_path(path)) {
                outcome = {std::string(path), ""};
                return Round::kDone;
            }
            // A cached network path is final only when this search would not download. In
            // information mode it becomes the status; with downloading off the file counts as not
            // found. With downloading on, the search goes on to find the file again.
            if (path && store->word(kNetworkIndex) && st.download <= kDownloadInfo) {
                outcome = st.download == kDownloadInfo ? SearchOutcome{std::nullopt, path} : not_found();
                return Round::kDone;
            }
        }
        view = view_of(*store, words);
    }

    std::optional<std::string> found;
    bool make_held_back = false;
    // Runs a second time only after a requested download. The mode is then kDownloadTried, so
    // another network result ends the search instead of asking again.
    for (;;) {
        found = search_along(view, r, held);
        held.reset();
        if (found && network_path(*found)) {
            // Includes kDownloadOff but not kDownloadTried: on the second pass the path was
            // already offered to the cache by the first.
            if (st.download >= kDownloadOff)
                cache_network_path(r, view, *found);
            if (st.download == kDownloadOn) {
                if (download_and_install(*found) != DownloadOutcome::kRequested) {
                    outcome = {std::nullopt, *found};
                    return Round::kDone;
                }
                st.download = kDownloadTried;
                LockedStore store;
                // The type's record is looked up afresh and the view replaced, because the lock
                // was free during the download and the paths or the generation may have changed.
                uint32_t* words = store ? FindFormatWords(*store, r.program_key.c_str(), r.type.c_str()) : nullptr;
                if (!words) {
                    outcome = {std::nullopt, kNoFormat};
                    return Round::kDone;
                }
                view = view_of(*store, words);
                continue;
            }
            if (st.download == kDownloadTried)
                LKDLog("ERROR: Can't download ", found->c_str());
            // Only the information mode gets past this test; off and tried both report the file as
            // not found.
            if (st.download < kDownloadInfo) {
                outcome = not_found();
                return Round::kDone;
            }
            LKDLog("INFO: not installed, the network index has it: ", found->c_str());
            outcome = {std::nullopt, *found};
            return Round::kDone;
        }
        if (found)
            MirrorCopy(*found);
        else if (!view.make.empty() && !st.made) {
            if (make_wanted(r.side)) {
                st.made = true;
                found = make_missing_file(view.make, r.name, view.extensions, r.side);
            } else {
                // Remembered so that the miss is not stored as an absence further down.
                make_held_back = true;
            }
        }
        break;
    }
    trace("File: ", found ? found->c_str() : "NONE");

    LockedStore store;
    if (!store) {
        // Without the store the answer cannot be cached, but a file found on disk is still
        // returned.
        outcome = found ? SearchOutcome{found, ""} : not_found();
        return Round::kDone;
    }
    uint32_t* words = nullptr;
    uint32_t* entry = cache_entry(*store, r, view, &words);
    // cache_entry returns null both for a restart and for a missing entry, so the generation is
    // compared again to tell them apart. Storing now would put an answer from the old state into
    // the new cache.
    if (restart_generation(*store) != view.generation)
        return Round::kRestarted;
    if (!words) {
        outcome = {std::nullopt, kNoFormat};
        return Round::kDone;
    }
    uint32_t cached = entry ? *entry : 0;
    const char* cached_path = cached > kKnownAbsent ? store->string(cached) : nullptr;
    if (cached_path && !network_path(cached_path)) {
        // Another process found it meanwhile.
        outcome = {std::string(cached_path), ""};
        return Round::kDone;
    }
    // A name not made only because making was off for this search is not
    // absent: the next search with making on makes it.
    if ((cached == 0 && !make_held_back) || found) {
        // A miss with cached 0 stores 1. A miss over a cached network path leaves that path in
        // place, since only a found file may replace it. If strdup yields 0, nothing is stored and
        // the outcome below is the same.
        uint32_t value = found ? store->strdup(found->c_str()) : kKnownAbsent;
        if (value && entry)
            *entry = value;
        else if (value)
            HashInsert(*store, words[kTypeCache], r.name.c_str(), value);
    }
    outcome = found ? SearchOutcome{found, ""} : not_found();
    return Round::kDone;
}

}  // namespace

SearchOutcome SearchFile(const std::string& type, const std::string& name, SearchSide side) {
    Request r;
    r.side = side;
    r.type = type;
    r.forced = !r.type.empty() && r.type[0] == '*';
    if (r.forced)
        r.type.erase(0, 1);
    r.name = name;
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (r.name.size() >= 2 && r.name.front() == '"' && r.name.back() == '"')
        r.name = r.name.substr(1, r.name.size() - 2);
    if (r.name.size() > kNameLimit)
        return {std::nullopt, "[Invalid request format]"};
    // Read once, so all rounds use the same program even if it changes meanwhile.
    r.program = program_name();
    r.program_key = r.program.empty() ? "LKD" : r.program;

    CallState st{auto_download(side)};
    SearchOutcome outcome = not_found();
    for (int round = 0; round < kSearchRounds; ++round) {
        if (search_round(r, st, outcome) == Round::kDone)
            return outcome;
        LKDLog("The cache was restarted during the search; searching again: ", r.name.c_str());
    }
    // A restarted round does not touch outcome, so the caller gets "[file not found]" here.
    LKDLog("WARNING: the cache kept restarting during the search of: ", r.name.c_str());
    return outcome;
}

int ForgetCachedName(const std::string& type, const std::string& name) {
    LockedStore store;
    if (!store)
        return 0;
    int count = 0;
    // Visits the type's records across programs, comparing type names without regard to case.
    // Entries are set to 0 rather than removed, which the next search reads as nothing known; a
    // known absence counts as an answer forgotten too.
    each_file_type(*store, [&](const char* record_type, uint32_t* record) {
        if (strcasecmp(record_type, type.c_str()) != 0)
            return;
        uint32_t* entry = cached_answer(*store, record[kTypeCache], name.c_str());
        if (entry && *entry != 0) {
            *entry = 0;
            ++count;
        }
    });
    return count;
}

}  // namespace lokadis

using namespace lokadis;

namespace {

// Keeps the returned characters alive after LKDearch returns. A pointer stays good until a later
// successful call on the same thread replaces the string.
thread_local std::string last_path;
thread_local std::string last_status;

}  // namespace

extern "C" LKD_API const char* LKDearch(const char* type, const char* name) {
    if (!type || !name) {
        last_status = "[Invalid request format]";
        return nullptr;
    }
    SearchOutcome outcome = SearchFile(type, name, kInternalSearch);
    // A found file has an empty status, which LKDSearchStatus reports as null. When nothing is
    // found last_path is left alone, so the path returned earlier can still be read.
    last_status = outcome.status;
    if (!outcome.path)
        return nullptr;
    last_path = *outcome.path;
    return last_path.c_str();
}

extern "C" LKD_API const char* LKDSearchStatus(void) { return last_status.empty() ? nullptr : last_status.c_str(); }
