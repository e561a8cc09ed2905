#include "ps/kernel_search.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "lokadis/lokadis.h"
#include "ps/file_gate.h"
#include "build_paths.h"

namespace {

PSFileSearch file_search = nullptr;
PSConfigLookup config_lookup = nullptr;
PSVMFileLoader vm_loader = nullptr;

// The installation's search, then, for the kernel's own "VM" files, the
// suite's texmf/ of the source tree the library was built from: a build
// run in place (tests, benchmarks, tools) starts without an installation.
const char* default_search(const char* type, const char* name) {
    if (const char* found = LKDearch(type, name)) return found;
    if (std::strcmp(type, "VM") == 0) {
        static thread_local std::string path;
        path = std::string(PS_SOURCE_TEXMF) + "/VM/" + name;
        struct stat info;
        if (PS_GatedStat(path, &info, PSFileUse::probe) == 0) return path.c_str();
    }
    return nullptr;
}

}  // namespace

PSFileSearch PS_SetFileSearch(PSFileSearch search) {
    PSFileSearch before = file_search;
    file_search = search;
    return before;
}

PSConfigLookup PS_SetConfigLookup(PSConfigLookup lookup) {
    PSConfigLookup before = config_lookup;
    config_lookup = lookup;
    return before;
}

const char* PS_searchfile(const char* type, const char* name) {
    return file_search ? file_search(type, name) : default_search(type, name);
}

const char* PS_configvalue(const char* section, const char* key) {
    return config_lookup ? config_lookup(section, key) : LKDValue(section, key);
}

void PS_SetVMFileLoader(PSVMFileLoader loader) { vm_loader = loader; }
PSVMFileLoader PS_GetVMFileLoader() { return vm_loader; }
