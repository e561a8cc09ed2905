#include "lokadis/file_search.h"

#include "lokadis/attachment.h"
#include "lokadis/cache_restart.h"
#include "lokadis/databases.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/mirrors.h"
#include "lokadis/path_search.h"
#include "lokadis/process_settings.h"
#include "lokadis/store_tables.h"

#include <cstring>
#include <optional>

namespace lokadis {
namespace {

constexpr uint32_t kKnownAbsent = 1;
constexpr std::size_t kNameLimit = 128;

uint32_t* record_words(Store& store, LKDOffset record) {
    uint32_t* words = store.objects<uint32_t>(record, 4);
    if (!words)
        store.mark_damaged();
    return words;
}

std::vector<std::string> list_names(Store& store, LKDOffset list) {
    std::vector<std::string> names;
    walk_chain(store, list, [&](NodeView& n) {
        names.emplace_back(n.name);
        return true;
    });
    return names;
}

// The names to search: the name as it is when it has an extension or the
// type has none, else the name with each of the type's extensions.
std::vector<std::string> names_to_search(const std::string& name, const char* extensions) {
    if (!extensions || !*extensions || name.find('.') != std::string::npos)
        return {name};
    std::vector<std::string> names;
    std::string list = extensions;
    for (std::size_t start = list.find('.'); start != std::string::npos;) {
        std::size_t next = list.find('.', start + 1);
        names.push_back(name + list.substr(start, next - start));
        start = next;
    }
    return names.empty() ? std::vector<std::string>{name} : names;
}

uint32_t* type_record(Store& store, const char* program, const char* type) {
    LKDOffset record = FindFormat(store, program, type);
    return record ? record_words(store, record) : nullptr;
}

const char* remembered(const std::string& path) {
    thread_local std::string result;
    result = path;
    return result.c_str();
}

}  // namespace

uint32_t* cached_answer(Store& store, LKDOffset cache, const char* name) {
    uint32_t* value = nullptr;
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
    LRU_Insert(store, types, type, record);
    return record;
}

void each_file_type(Store& store, const std::function<void(const char* type, uint32_t* record)>& visit) {
    if (!store.word(kProgramList))
        return;
    std::optional<NodeView> programs = node_at(store, store.word(kProgramList));
    if (!programs)
        return;
    walk_chain(store, programs->words[0], [&](NodeView& program) {
        std::optional<NodeView> types = node_at(store, program.words[1]);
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

using namespace lokadis;

extern "C" LKD_API const char* LKDearch(const char* type, const char* name) {
    if (!type || !name)
        return nullptr;
    std::string wanted_type = type;
    bool forced = !wanted_type.empty() && wanted_type[0] == '*';
    if (forced)
        wanted_type.erase(0, 1);
    std::string wanted = name;
    if (wanted.size() >= 2 && wanted.front() == '"' && wanted.back() == '"')
        wanted = wanted.substr(1, wanted.size() - 2);
    wanted.resize(std::min(wanted.size(), kNameLimit));

    std::string program = program_name();
    const char* program_key = program.empty() ? "LKD" : program.c_str();
    std::vector<std::string> elements;
    std::string extensions;
    {
        LockedStore store;
        if (!store)
            return nullptr;
        uint32_t* words = type_record(*store, program_key, wanted_type.c_str());
        if (!words)
            return "[Can't determine Format]";
        uint32_t* entry = cached_answer(*store, words[kTypeCache], wanted.c_str());
        uint32_t cached = entry ? *entry : 0;
        if (cached == kKnownAbsent && !forced)
            return nullptr;
        if (cached > kKnownAbsent) {
            const char* path = store->string(cached);
            // A network path means "not installed here": there is no setup
            // program on this system to fetch it.
            if (path && path[0] != ':')
                return path;
            if (path && !forced)
                return nullptr;
        }
        elements = list_names(*store, words[kTypePaths]);
        if (const char* list = words[kTypeExtensions] ? store->string(words[kTypeExtensions]) : nullptr)
            extensions = list;
    }

    // The disk is searched without the lock, so that other processes go on.
    std::optional<std::string> found;
    if (elements.empty())
        LKDLog("There is no path for file type: ", wanted_type.c_str());
    for (const std::string& candidate : elements.empty() ? std::vector<std::string>{}
                                                         : names_to_search(wanted, extensions.c_str())) {
        trace("Search File: ", candidate.c_str());
        if (program[0] == '[') {
            std::string section = program.substr(1, program.find(']') - 1);
            found = SearchDefinition(elements, section, candidate);
        } else {
            found = SearchPaths(elements, candidate);
        }
        if (found)
            break;
    }
    if (found && (*found)[0] != ':')
        MirrorCopy(*found);
    trace("File: ", found ? found->c_str() : "NONE");

    LockedStore store;
    if (!store)
        return nullptr;
    uint32_t* words = type_record(*store, program_key, wanted_type.c_str());
    if (!words)
        return "[Can't determine Format]";
    uint32_t* entry = cached_answer(*store, words[kTypeCache], wanted.c_str());
    if (entry && *entry > kKnownAbsent && !forced) {
        // Another process found it meanwhile.
        const char* path = store->string(*entry);
        if (path && path[0] != ':')
            return path;
    }
    uint32_t copy = found ? store->strdup(found->c_str()) : kKnownAbsent;
    if (copy) {
        if (entry)
            *entry = copy;
        else
            HashInsert(*store, words[kTypeCache], wanted.c_str(), copy);
    }
    if (!found || (*found)[0] == ':')
        return nullptr;
    return copy > kKnownAbsent ? store->string(copy) : remembered(*found);
}
