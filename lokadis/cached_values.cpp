/*
 * Answers configuration values by section and key, reading the INI files once and keeping the
 * answers in the store. A lookup goes from the section's hash to the cached entry, and only an
 * unknown key reaches the user INI and then the common one. Setting a value writes the user INI
 * first and the cache second. The exported functions check their arguments and, where values are
 * read or changed, hold the store's lock.
 */
#include "lokadis/cached_values.h"

#include "lokadis/attachment.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/shell_folders.h"
#include "lokadis/store_tables.h"
#include "platform/ini.h"

#include <cstdlib>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace lokadis {
namespace {

// Cached in place of a string offset when neither file has the key, so the files are not read
// again; 0 means not yet looked up.
constexpr uint32_t kKnownAbsent = 1;
constexpr uint32_t kSectionBuckets = 97;
constexpr std::size_t kValueRoom = 256;  // a value is at most 255 characters

// The value hash of a section, made on first use; 0 when the store has no
// room.
LKDOffset section_hash(Store& store, const char* section) {
    LKDOffset sections = store.word(kSectionHash);
    if (!sections)
        return 0;
    LKDOffset hash = HashLookup(store, sections, section);
    if (!hash) {
        hash = NewHash(store, kSectionBuckets);
        if (hash)
            HashInsert(store, sections, section, hash);
    }
    return hash;
}

std::string read_value(const char* path, const char* section, const char* key) {
    if (!path)
        return {};
    char value[kValueRoom];
    pellix::platform::ini_read_string(path, section, key, "", value, sizeof value);
    return value;
}

// A common-INI value "#n" names special folder n.
std::string with_special_folder(std::string value) {
    if (value.size() < 2 || value[0] != '#')
        return value;
    char* end = nullptr;
    long n = std::strtol(value.c_str() + 1, &end, 10);
    std::optional<std::string> folder = special_folder(static_cast<int>(n));
    // When the folder is unknown or empty, the text, such as "#26", is returned as it stands.
    return folder && !folder->empty() ? *folder : value;
}

}  // namespace

const char* ini_path(Store& store, int which) {
    LKDOffset path = store.word(which == 1 ? kUserIni : kCommonIni);
    return path ? store.string(path) : nullptr;
}

const char* CachedValue(Store& store, const char* section, const char* key) {
    LKDOffset hash = section_hash(store, section);
    if (!hash)
        return nullptr;
    uint32_t value = HashLookup(store, hash, key);
    if (value == 0) {
        std::string text = read_value(ini_path(store, 1), section, key);
        // Only the common INI's values have "#n" replaced; the same text in the user INI stays
        // literal.
        if (text.empty())
            text = with_special_folder(read_value(ini_path(store, 0), section, key));
        value = text.empty() ? kKnownAbsent : store.strdup(text.c_str());
        // A failed strdup gives 0, which is not cached, so the next call tries again.
        if (value)
            HashInsert(store, hash, key, value);
    }
    // Both 0 (no room) and 1 (known absent) come out as null.
    return value > kKnownAbsent ? store.string(value) : nullptr;
}

bool SetCachedValue(Store& store, const char* section, const char* key, const char* value, bool write) {
    LKDOffset hash = section_hash(store, section);
    if (!hash)
        return false;
    if (!value) {
        // Forget: every cached entry of the key goes back to "not known".
        hash_each(store, hash, key, false, [](NodeView& n) {
            // With its value at 0 the entry reads as unknown, and the next CachedValue goes back
            // to the files.
            n.words[1] = 0;
            return true;
        });
        return true;
    }
    if (write) {
        const char* user_ini = ini_path(store, 1);
        std::string error;
        if (!user_ini) {
            LKDLog("ERROR: there is no user INI to write ", key);
            return false;
        }
        std::string folder(user_ini, std::string(user_ini).find_last_of('/'));
        // The result is ignored because the folder usually exists; if it could not be made, the
        // write below reports the failure. Only the last level is created.
        mkdir(folder.c_str(), 0700);
        if (!pellix::platform::ini_write_string(user_ini, section, key, value, &error)) {
            LKDLog("ERROR: ", error.c_str());
            return false;
        }
    }
    // An empty value is cached as absent, so CachedValue then returns null, not "".
    uint32_t cached = *value ? store.strdup(value) : kKnownAbsent;
    if (!cached)
        return false;
    HashPush(store, hash, key, cached);
    return true;
}

}  // namespace lokadis

using namespace lokadis;

// The text lies in the store's arena and the lock is gone on return; a cache restart reuses that
// space, so callers that keep the value must copy it.
extern "C" LKD_API const char* LKDValue(const char* section, const char* key) {
    if (!section || !key)
        return nullptr;
    LockedStore store;
    return store ? CachedValue(*store, section, key) : nullptr;
}

extern "C" LKD_API int LKDetValue(const char* section, const char* key, const char* value) {
    if (!section || !key)
        return 0;
    LockedStore store;
    // A null value only forgets the cached entry; the user INI is left untouched.
    return store && SetCachedValue(*store, section, key, value, value != nullptr) ? 1 : 0;
}

extern "C" LKD_API const char* LKDINIFile(int which) {
    if (which != 0 && which != 1)
        return nullptr;
    // No lock is needed for the path words, which LKDRestart leaves alone.
    Store* store = unlocked_store();
    return store ? ini_path(*store, which) : nullptr;
}
