/*
 * Keeps a two-level list in the store: the program list leads to a list of types for each program,
 * and that to a four-word record per type. FindFormat walks down it and adds what is missing, so
 * the path is expanded on the first request and later ones get the same record. Links are offsets,
 * turned into pointers through the store, which is marked damaged when a record's offset yields
 * none.
 */
#include "lokadis/file_search.h"

#include "lokadis/databases.h"
#include "lokadis/store_tables.h"

#include <optional>

namespace lokadis {
namespace {

uint32_t* record_words(Store& store, LKDOffset record) {
    uint32_t* words = store.objects<uint32_t>(record, 4);
    if (!words)
        store.mark_damaged();
    return words;
}

}  // namespace

uint32_t* cached_answer(Store& store, LKDOffset cache, const char* name) {
    uint32_t* value = nullptr;
    // Returning false ends the walk at the first match. The pointer leads into the store itself,
    // so the caller can change the answer in place.
    hash_each(store, cache, name, true, [&](NodeView& n) {
        value = &n.words[1];
        return false;
    });
    return value;
}

LKDOffset FindFormat(Store& store, const char* program, const char* type) {
    LKDOffset programs = store.word(kProgramList);
    if (!programs)
        return 0;
    LKDOffset types = LRU_Lookup(store, programs, program);
    if (!types) {
        types = NewListHead(store, program);
        if (!types)
            return 0;
        LRU_Insert(store, programs, program, types);
    }
    if (LKDOffset record = LRU_Lookup(store, types, type))
        return record;
    // Sixteen bytes hold the four words. Record and cache are obtained first, so a full store
    // gives up before the path is expanded.
    LKDOffset record = store.alloc(16);
    LKDOffset cache = record ? NewHash(store, kFileCacheBuckets) : 0;
    if (!cache)
        return 0;
    std::string extensions, make;
    LKDOffset paths = 0;
    for (const std::string& element : expand_search_path(store, type, &extensions, &make))
        paths = ListAppend(store, paths, element.c_str(), 0);
    uint32_t* words = record_words(store, record);
    words[kTypeCache] = cache;
    words[kTypePaths] = paths;
    words[kTypeExtensions] = extensions.empty() ? 0 : store.strdup(extensions.c_str());
    words[kTypeMake] = make.empty() ? 0 : store.strdup(make.c_str());
    // Linked last, so that a lookup finds only records whose words are filled in.
    LRU_Insert(store, types, type, record);
    return record;
}

uint32_t* FindFormatWords(Store& store, const char* program, const char* type) {
    LKDOffset record = FindFormat(store, program, type);
    return record ? record_words(store, record) : nullptr;
}

void each_file_type(Store& store, const std::function<void(const char* type, uint32_t* record)>& visit) {
    if (!store.word(kProgramList))
        return;
    std::optional<NodeView> programs = node_at(store, store.word(kProgramList));
    if (!programs)
        return;
    walk_chain(store, programs->words[0], [&](NodeView& program) {
        std::optional<NodeView> types = node_at(store, program.words[1]);
        // An unreadable type list ends the whole walk, while an unreadable record below is merely
        // skipped.
        if (!types)
            return false;
        walk_chain(store, types->words[0], [&](NodeView& type) {
            if (uint32_t* record = record_words(store, type.words[1]))
                visit(type.name, record);
            return true;
        });
        return true;
    });
}

}  // namespace lokadis
