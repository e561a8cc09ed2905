// Profile (INI) strings and the registry, kept as an INI file with one
// section per key path.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/safe_mode.h"
#include "ps/system_folders.h"

using namespace ps_system;
namespace ini = pellix::platform;

namespace {

// The files of a ';'-separated list, in order; an empty list is the
// system's profile.
std::vector<std::string> profile_files(const std::string& list) {
    // An empty part between two semicolons is skipped, so "a;;b" gives two files. Only a wholly
    // empty list passes the empty name on to PS_ProfilePath.
    std::vector<std::string> files;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(';', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!name.empty() || list.empty()) files.push_back(PS_ProfilePath(name));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return files;
}

// The registry section of a key below a root, or empty for an unknown root.
std::string registry_section(int32_t hkey, const std::string& subkey) {
    static const char* const roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                        "HKEY_USERS", "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG"};
    // The roots are numbered from 0x80000000, so 0x80000002 becomes index 2, HKEY_LOCAL_MACHINE.
    // The subtraction is unsigned: a smaller hkey such as 5 wraps to 0x80000005, and the single
    // test below turns it away along with those that are too large.
    uint32_t root = static_cast<uint32_t>(hkey) - 0x80000000u;
    if (root >= 6) return {};
    std::string section = roots[root];
    // Separators at the end are dropped so that "Software\App\" and "Software\App" name the same
    // section; those inside the path stay as given.
    std::string path = subkey;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (!path.empty()) section += "\\" + path;
    return section;
}

// The value name in the registry file: "@" for a key's default value, as
// in .reg files.
std::string value_key(const std::string& name) { return name.empty() ? "@" : name; }

// Shared by RegSetValue and RegSetValueEx, which have checked the operand types. The count in used
// says how many operands the result replaces; the text arrives as copies, so it outlives their
// removal.
int32_t registry_set(PSOpCall& call, int32_t hkey, const std::string& subkey, const std::string& name,
                     const std::string& data, int used) {
    // Tested before the file is touched, and while the operands are still counted on the stack.
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    std::string section = registry_section(hkey, subkey);
    // An unknown root skips the write and answers false, just as a failed write does; neither
    // raises an error.
    bool ok = !section.empty() &&
              ini::ini_write_string(PS_RegistryFile(), section.c_str(), value_key(name).c_str(), data.c_str());
    PS_ocount -= used;
    PS_push_bool(ok);
    return 0;
}

// The buffer must be the deepest of the used operands, since its slot becomes the substring. A
// missing value leaves false alone in place of them all.
int32_t registry_query(PSOpCall& call, int32_t hkey, const std::string& subkey, const std::string& name,
                       int used) {
    std::string section = registry_section(hkey, subkey);
    std::optional<std::string> value;
    if (!section.empty()) value = ini::ini_value(PS_RegistryFile(), section.c_str(), value_key(name).c_str());
    if (!value) {
        PS_ocount -= used;
        PS_push_bool(false);
        return 0;
    }
    // With used at 4 the buffer is PS_top(3); dropping 3 operands then leaves it on top, already
    // shortened through this reference. A value longer than the buffer is not cut but fails with
    // fill_buffer's rangecheck.
    PSObject& buffer = PS_top(used - 1);
    if (int32_t e = fill_buffer(buffer, value->data(), value->size())) return PS_fail(call, e);
    PS_ocount -= used - 1;
    PS_push_bool(true);
    return 0;
}

}  // namespace

// file section key buffer getprofilestring substring
int32_t OP_getprofilestring(PSOpCall& call) {
    if (PS_ocount < 4) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(4)) return PS_fail(call, PSE_typecheck);
    std::string file = text_of(PS_top(3)), section = text_of(PS_top(2)), key = text_of(PS_top(1));
    // A copy, so the operand on the stack keeps its own length if filling fails.
    PSObject buffer = PS_top();
    std::string answer;
    for (const std::string& path : profile_files(file)) {
        // An empty key asks for the names of the section's keys, each closed by a zero byte: "a"
        // and "bc" give five bytes. The first file that has keys there supplies the whole list;
        // files are not merged.
        if (key.empty()) {
            std::vector<std::string> keys = ini::ini_key_names(path, section.c_str());
            if (keys.empty()) continue;
            for (const std::string& k : keys) answer += k + '\0';
            break;
        }
        // The test is for presence, not for text, so an empty value in an earlier file still hides
        // a longer one in a later file.
        if (std::optional<std::string> value = ini::ini_value(path, section.c_str(), key.c_str())) {
            answer = *value;
            break;
        }
    }
    // Cut here so that a long answer is shortened where fill_buffer would report a rangecheck. In
    // a list of names the cut may fall inside a name.
    if (answer.size() > buffer.length) answer.resize(buffer.length);
    if (int32_t e = fill_buffer(buffer, answer.data(), answer.size())) return PS_fail(call, e);
    PS_ocount -= 3;
    PS_top() = buffer;
    return 0;
}

// file section proc buffer profilestringforall -: each key once, the first
// file that has it first
int32_t OP_profilestringforall(PSOpCall& call) {
    if (PS_ocount < 4) return PS_fail(call, PSE_stackunderflow);
    // Both are copied because their stack slots are given up before the loop and the procedure may
    // push over them.
    PSObject buffer = PS_top(), proc = PS_top(1);
    if (PS_typeof(buffer) != PS_STRING || PS_typeof(PS_top(2)) != PS_STRING || PS_typeof(PS_top(3)) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    std::string file = text_of(PS_top(3)), section = text_of(PS_top(2));
    // Removed before the first call, so the procedure finds the key on top of whatever lay below
    // the operands. Errors from here on are raised with the stack as it then stands.
    PS_ocount -= 4;
    std::set<std::string> reported;
    for (const std::string& path : profile_files(file)) {
        for (const std::string& key : ini::ini_key_names(path, section.c_str())) {
            // Names are compared in lower case but reported as spelled: "Path" in the first file
            // suppresses "PATH" in a later one.
            std::string lower = key;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!reported.insert(lower).second) continue;
            // Each round starts from the full-length buffer, as fill_buffer shortens the object it
            // is given. The bytes are the same ones every time, so a procedure that wants to keep
            // a key must copy it.
            PSObject found = buffer;
            if (int32_t e = fill_buffer(found, key.data(), std::min<size_t>(key.size(), buffer.length)))
                return PS_raise(e, call.frame, call.object, PS_ocount);
            if (PS_push(found)) return PS_raise(PSE_stackoverflow, call.frame, call.object, PS_ocount);
            int32_t result = PS_execobject(proc, call.frame);
            // An exit inside the procedure arrives as this code and ends both loops as a normal
            // finish. Other errors are passed up as they are.
            if (result == PSE_invalidexit) return 0;
            if (result) return result;
        }
    }
    return 0;
}

// file section key value setprofilestring -
int32_t OP_setprofilestring(PSOpCall& call) {
    if (PS_ocount < 4) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(4)) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    std::string file = text_of(PS_top(3)), section = text_of(PS_top(2)), key = text_of(PS_top(1));
    std::string value = text_of(PS_top());
    std::vector<std::string> files = profile_files(file);
    std::string error;
    // Only the first file of the list is written, though reading searches them all. An empty key
    // passes null for both key and value, and an empty value passes null for the value, so no
    // empty text is handed over to be stored.
    bool ok = ini::ini_write_string(files.front(), section.c_str(), key.empty() ? nullptr : key.c_str(),
                                    key.empty() || value.empty() ? nullptr : value.c_str(), &error);
    if (!ok) return PS_fail(call, PSE_ioerror);
    PS_ocount -= 4;
    return 0;
}

// value hkey subkey RegSetValue bool: the key's default value
int32_t OP_RegSetValue(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING || PS_typeof(PS_top(1)) != PS_INTEGER || PS_typeof(PS_top(2)) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    // The empty name becomes "@" in value_key, the same entry that RegSetValueEx reaches with an
    // empty name operand.
    return registry_set(call, PS_top(1).value.integer, text_of(PS_top()), "", text_of(PS_top(2)), 3);
}

// buffer hkey subkey RegQueryValue substring true, or false
int32_t OP_RegQueryValue(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING || PS_typeof(PS_top(1)) != PS_INTEGER || PS_typeof(PS_top(2)) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    return registry_query(call, PS_top(1).value.integer, text_of(PS_top()), "", 3);
}

// data name hkey subkey RegSetValueEx bool
int32_t OP_RegSetValueEx(PSOpCall& call) {
    if (PS_ocount < 4) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING || PS_typeof(PS_top(1)) != PS_INTEGER || PS_typeof(PS_top(2)) != PS_STRING ||
        PS_typeof(PS_top(3)) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    return registry_set(call, PS_top(1).value.integer, text_of(PS_top()), text_of(PS_top(2)), text_of(PS_top(3)), 4);
}

// buffer name hkey subkey RegQueryValueEx substring true, or false
int32_t OP_RegQueryValueEx(PSOpCall& call) {
    if (PS_ocount < 4) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING || PS_typeof(PS_top(1)) != PS_INTEGER || PS_typeof(PS_top(2)) != PS_STRING ||
        PS_typeof(PS_top(3)) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    return registry_query(call, PS_top(1).value.integer, text_of(PS_top()), text_of(PS_top(2)), 4);
}
