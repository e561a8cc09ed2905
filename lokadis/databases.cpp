/*
 * Fills the store's file-name and alias hashes from the folders on the ls-R search path, then from
 * the network index. LoadDatabases drives it: it starts empty hashes and an empty stamp record,
 * expands the path, loads what each folder offers, and publishes the hashes in the store's fixed
 * words at the end. Both hashes map a name to the offset of a text in the store: a directory for
 * files, a real file name for aliases. Stamps are taken along the way, so that a later change on
 * disk can be noticed. expand_search_path also serves the file-type records, which split their
 * paths the same way.
 */
#include "lokadis/databases.h"

#include "lokadis/cache_restart.h"
#include "lokadis/cached_values.h"
#include "lokadis/database_stamps.h"
#include "lokadis/internal_log.h"
#include "lokadis/search/lsr_reader.h"
#include "lokadis/set_up_inputs.h"
#include "lokadis/search/path_split.h"
#include "lokadis/search_log.h"
#include "lokadis/store_tables.h"
#include "lokadis/variables.h"
#include "platform/ini.h"
#include "platform/setup_ini_name.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace lokadis {
namespace {

constexpr std::size_t kExpansionRoom = 4096;

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The hash holds the offset of the real name's text, so that text is stored first; when the store
// has no room for it the alias is left out.
void add_alias(Store& store, LKDOffset hash, const std::string& alias, const std::string& file) {
    LKDOffset real = store.strdup(file.c_str());
    if (real)
        HashInsert(store, hash, alias.c_str(), real);
}

std::string network_index_path(Store& store) {
    const char* common = ini_path(store, 0);
    return common ? network_index_beside(common) : std::string();
}

// A braced TEXMF list gains the network root as its last member.
void add_network_root_to_texmf(Store& store) {
    const char* texmf = CachedValue(store, "common", "TEXMF");
    if (!texmf)
        return;
    LKDLog("Got TEXMF = ", texmf);
    std::string value = texmf;
    // "{/a,/b}" becomes "{/a,/b,:*:}", and a plain "/a" becomes "{/a,:*:}".
    if (!value.empty() && value.back() == '}')
        value.replace(value.size() - 1, 1, ",:*:}");
    else
        value = "{" + value + ",:*:}";
    LKDLog("Set TEXMF = ", value.c_str());
    // Without write the longer list stays in the store, and the user's INI keeps its own value.
    SetCachedValue(store, "common", "TEXMF", value.c_str(), false);
    const char* back = CachedValue(store, "common", "TEXMF");
    LKDLog("Got TEXMF = ", back ? back : "");
}

// Takes back everything a load added from offset `start` on: the nodes it
// appended form the tail of their buckets, so each chain is cut where they
// begin, and the arena top goes back.
void take_back_load(Store& store, LKDOffset hash, LKDOffset start) {
    uint32_t count;
    uint32_t* heads = hash_buckets(store, hash, &count);
    for (uint32_t i = 0; heads && i < count; ++i) {
        // Appending puts new nodes behind older ones, so a head at or past start means the whole
        // chain is new.
        if (heads[i] >= start) {
            heads[i] = 0;
            continue;
        }
        // words[0] is the offset of the next node. With start 5000 and a chain 1200, 3000, 5200,
        // the walk passes 1200 and cuts at 3000, whose next node is the first new one.
        walk_chain(store, heads[i], [&](NodeView& n) {
            if (n.words[0] < start)
                return true;
            n.words[0] = 0;
            return false;
        });
    }
    // This is sound only because no chain reaches past start any more: later allocations reuse
    // that space and would overwrite nodes still linked.
    store.set_word(kArenaTop, start);
}

}  // namespace

std::string setup_ini_beside(const std::string& common_ini) {
    std::string folder(common_ini);
    // find_last_of gives npos for a path without a slash; min turns that into the length, so erase
    // removes nothing instead of throwing.
    folder.erase(std::min(folder.find_last_of('/'), folder.size()));
    return pellix::platform::setup_ini_in(folder);
}

std::string network_index_beside(const std::string& common_ini) {
    std::string folder(common_ini);
    folder.erase(std::min(folder.find_last_of('/'), folder.size()));
    char map[256];
    pellix::platform::ini_read_string(setup_ini_beside(common_ini), "Info", "TEXMFNETMAP", "%s/Update/ls-R.net", map,
                                      sizeof map);
    std::string path = map;
    int substituted = 0;
    // The search resumes behind the inserted folder, so a "%s" within the folder's own name is not
    // replaced again. At most three are substituted. With the folder /opt/tex,
    // "%s/Update/ls-R.net" becomes /opt/tex/Update/ls-R.net.
    for (std::size_t at = path.find("%s"); at != std::string::npos && substituted < 3;
         at = path.find("%s", at + folder.size()), ++substituted)
        path.replace(at, 2, folder);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The views need not end in a NUL, which the logging functions' C strings do, hence the
// std::string copies.
pellix::lokadis::SearchLog ring_search_log() {
    return {[](std::string_view text) { LKDLog(std::string(text).c_str(), nullptr); },
            [](std::string_view text) { trace(std::string(text).c_str(), nullptr); }};
}

bool LoadDB(Store& store, LKDOffset hash, const std::string& path) {
    LKDLog("Load DB: ", path.c_str());
    std::string last_directory;
    LKDOffset directory_copy = 0;
    bool out_of_space = false;
    std::size_t added = 0;
    // Remembered so that a load that runs out of room can be undone back to this offset.
    LKDOffset start = store.word(kArenaTop);
    HashAppender files(store, hash);
    auto summary = pellix::lokadis::ReadLsRFile(path, [&](std::string_view directory, std::string_view name) {
        if (out_of_space)
            return;
        // Consecutive names of one directory share a single stored copy of its text. Testing
        // directory_copy as well makes the first entry store one even if its directory is empty,
        // like last_directory at the start.
        if (!directory_copy || directory != last_directory) {
            last_directory.assign(directory);
            directory_copy = store.strdup(last_directory.c_str());
        }
        // The insertion's success is read from the arena: a new node moves the top, so an
        // unchanged top means there was no room. After that the callback ignores the remaining
        // entries.
        uint32_t before = store.word(kArenaTop);
        if (directory_copy)
            files.insert(std::string(name).c_str(), directory_copy);
        if (!directory_copy || store.word(kArenaTop) == before)
            out_of_space = true;
        else
            ++added;
    });
    if (!summary) {
        LKDLog("WARNING: Can't read file: ", path.c_str());
        return false;
    }
    if (out_of_space) {
        take_back_load(store, hash, start);
        LKDLog("ERROR: the store is too small for the database (set PELLIX_LKD_STORE_SIZE); its folder is "
               "searched on disk: ",
               path.c_str());
        return false;
    }
    if (added == 0) {
        LKDLog("WARNING: No usable entries in ", path.c_str());
        LKDLog("WARNING: Use 'Options|Directories ...' editor dialog to generate ls-R", nullptr);
        return false;
    }
    const std::string& prefix = summary->prefix;
    // The root is noted only after a successful load. A prefix that begins with a colon is noted
    // as ":*:", the member that TEXMF gains for the network index.
    store.set_word(kDatabaseRoots, ListAppend(store, store.word(kDatabaseRoots),
                                              prefix.rfind(':', 0) == 0 ? ":*:" : prefix.c_str(), 0));
    return true;
}

void LoadAliasDB(Store& store, LKDOffset hash, const std::string& path) {
    LKDLog("Load File Alias Data Base: ", path.c_str());
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '%' || line[start] == '#')
            continue;
        // The first word is the real file and the rest of the line, blanks included, is the alias:
        // "cmr10.tfm my.tfm" makes my.tfm lead to cmr10.tfm. A line with a single word is skipped.
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos)
            continue;
        std::size_t alias = line.find_first_not_of(" \t", end);
        if (alias == std::string::npos)
            continue;
        add_alias(store, hash, line.substr(alias), line.substr(start, end - start));
    }
}

void LoadAliasINI(Store& store, LKDOffset hash, const std::string& path) {
    LKDLog("Load File Alias Data Base: ", path.c_str());
    auto each = [&](const char* section, auto add) {
        for (const std::string& key : pellix::platform::ini_key_names(path, section)) {
            char value[128];
            pellix::platform::ini_read_string(path, section, key.c_str(), "", value, sizeof value);
            if (*value)
                add(key, std::string(value));
        }
    };
    // Entries here name fonts without an extension, so each gives two aliases: "a=b" leads a.tfm
    // to b.tfm and a.vf to b.vf.
    each("TeXFonts", [&](const std::string& k, const std::string& v) {
        add_alias(store, hash, k + ".tfm", v + ".tfm");
        add_alias(store, hash, k + ".vf", v + ".vf");
    });
    // The direction is reversed here: the value is the alias and the key the real file.
    each("Truncated", [&](const std::string& k, const std::string& v) { add_alias(store, hash, v, k); });
    each("Aliases", [&](const std::string& k, const std::string& v) { add_alias(store, hash, k, v); });
}

std::vector<std::string> expand_search_path(Store& store, const char* type, std::string* extensions,
                                            std::string* make) {
    trace("Look for a Format: ", type);
    const char* spec = CachedValue(store, "LKD", type);
    trace("Use the path: ", spec ? spec : "(none)");
    // A type without an entry of its own is taken as the path itself.
    std::string path = spec ? spec : type;
    // The entry reads path+extensions*make. The star is cut first, so a plus behind it stays part
    // of make: "P+E*M" gives make "M", then extensions "E" and the path "P". An output whose mark
    // is absent is left as the caller set it.
    if (std::size_t star = path.find('*'); star != std::string::npos) {
        if (make)
            *make = path.substr(star + 1);
        path.erase(star);
    }
    if (std::size_t plus = path.find('+'); plus != std::string::npos) {
        if (extensions)
            *extensions = path.substr(plus + 1);
        path.erase(plus);
    }
    trace("RAW Search Path: ", path.c_str());
    std::string expanded = expand_variables(store, path.c_str(), kExpansionRoom, {type});
    trace("Expanded variables: ", expanded.c_str());
    std::vector<std::string> absent;
    std::vector<std::string> elements = pellix::lokadis::SplitPath(expanded, ring_search_log(), &absent);
    for (const std::string& element : elements)
        trace("Chunk= ", element.c_str());
    // Watched like a database: when one appears, the cache restarts and
    // the path takes it in.
    for (const std::string& folder : absent)
        stamp_database(store, folder);
    return elements;
}

void LoadDatabases(Store& store) {
    LKDOffset files = NewHash(store, kFileNameBuckets);
    LKDOffset aliases = NewHash(store, kAliasBuckets);
    store.set_word(kDatabaseRoots, 0);
    // Has to come before the path is expanded, because the expansion already stamps the folders it
    // finds absent.
    forget_database_stamps(store);
    std::vector<std::string> elements = expand_search_path(store, "ls-R", nullptr, nullptr);
    if (elements.empty())
        LKDLog("ERROR: There is no path type: ", "ls-R");
    bool any_database = false, any_alias = false;
    for (std::string element : elements) {
        if (element.rfind("!!", 0) == 0)
            element.erase(0, 2);
        trace("Check path: ", element.c_str());
        // Members that begin with a colon, such as ":*:", are no folders on disk.
        if (element.empty() || element[0] == ':')
            continue;
        if (element.back() == '/')
            element.pop_back();
        std::string database = element + "/ls-R";
        // Stamped before it is read: if the file is rewritten during the load, the disk no longer
        // matches the stamp and the next check sees the change. A missing file is stamped too.
        stamp_database(store, database);
        if (!readable(database))
            LKDLog("WARNING: There is no file: ", database.c_str());
        else if (files && LoadDB(store, files, database))
            any_database = true;
        note_file(element + "/aliases");
        note_file(element + "/aliases.ini");
        bool alias_file = readable(element + "/aliases"), alias_ini = readable(element + "/aliases.ini");
        if (alias_file && aliases)
            LoadAliasDB(store, aliases, element + "/aliases");
        if (alias_ini && aliases)
            LoadAliasINI(store, aliases, element + "/aliases.ini");
        if (!alias_file && !alias_ini)
            LKDLog("WARNING: There is no alias file(s): ", (element + "/Aliases[.ini]").c_str());
        any_alias = any_alias || alias_file || alias_ini;
    }

    std::string network = network_index_path(store);
    if (!network.empty())
        stamp_database(store, network);
    if (!network.empty() && readable(network) && files) {
        LKDLog("Loading Network TEXMF Index=", network.c_str());
        if (LoadDB(store, files, network)) {
            any_database = true;
            store.set_word(kNetworkIndex, store.strdup(network.c_str()));
            // TEXMF changes only now, after the ls-R path was expanded, so the network root
            // appears just in what is expanded later.
            add_network_root_to_texmf(store);
        }
    }
    // A hash into which no database was loaded is published as 0, even though its buckets were
    // allocated.
    store.set_word(kFileNameHash, any_database ? files : 0);
    store.set_word(kAliasHash, any_alias ? aliases : 0);
}

}  // namespace lokadis
