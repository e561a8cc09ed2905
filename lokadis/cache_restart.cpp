/*
 * Rebuilds the store's cached tables in place, under a lock the caller holds. A restart counts
 * itself, rewinds the arena to its mark, clears the words that pointed above it, then makes the
 * program list and value hashes and loads databases and mirrors again. The order matters, since
 * each new table is allocated from the rewound arena.
 */
#include "lokadis/cache_restart.h"

#include "lokadis/cached_values.h"
#include "lokadis/databases.h"
#include "lokadis/internal_log.h"
#include "lokadis/mirrors.h"
#include "lokadis/process_settings.h"
#include "lokadis/store_tables.h"
#include "platform/ini.h"

#include <string>

namespace lokadis {

void trace(const char* text, const char* arg) {
    if (tracing())
        LKDLog(text, arg);
}

namespace {

constexpr LKDOffset kGenerationWord = 4;

}  // namespace

uint32_t restart_generation(Store& store) {
    uint32_t* word = store.objects<uint32_t>(kGenerationWord);
    return word ? *word : 0;
}

void LKDRestart(Store& store) {
    if (uint32_t* generation = store.objects<uint32_t>(kGenerationWord))
        ++*generation;
    const char* common = ini_path(store, 0);
    bool moderated = common && !pellix::platform::ini_key_names(common, "ImportEnvironment").empty();
    store.set_word(kImportModeration, moderated ? 1 : 0);
    LKDLog("Moderation of environment variable import is switched ", moderated ? "ON" : "OFF");

    store.set_word(kArenaTop, store.word(kArenaMark));
    // Offset 0 means "no table", so nothing follows an offset into the dropped part if a later
    // allocation fails.
    for (HeaderWord w : {kCommonHash, kSectionHash, kProgramList, kFileNameHash, kAliasHash, kDatabaseRoots,
                         kMirrors, kNetworkIndex})
        store.set_word(w, 0);
    store.set_word(kProgramList, NewListHead(store, "[root]"));

    LKDOffset common_hash = NewHash(store, 711);
    store.set_word(kCommonHash, common_hash);
    if (common_hash && common) {
        std::string folder(common);
        // "/opt/texmf/TEXMF.INI" becomes "/opt/texmf"; without a slash, min turns npos into the
        // size and nothing is erased.
        folder.erase(std::min(folder.find_last_of('/'), folder.size()));
        LKDOffset copy = store.strdup(folder.c_str());
        if (copy)
            HashInsert(store, common_hash, "SELFAUTOPARENT", copy);
    }
    LKDOffset sections = NewHash(store, 31);
    store.set_word(kSectionHash, sections);
    // The section "Common" shares this hash, so CachedValue finds SELFAUTOPARENT and APPDATA there
    // without reading an INI file.
    if (sections && common_hash)
        HashInsert(store, sections, "Common", common_hash);
    if (common_hash && store.word(kAppData))
        HashInsert(store, common_hash, "APPDATA", store.word(kAppData));

    LoadDatabases(store);
    LoadMirrors(store);
}

}  // namespace lokadis
