#include "ps/kernel_search.h"

#include <cstdint>

#include "lokadis/lokadis.h"

namespace {

PSFileSearch file_search = nullptr;
PSConfigLookup config_lookup = nullptr;
PSVMFileLoader vm_loader = nullptr;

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
    return file_search ? file_search(type, name) : LKDearch(type, name);
}

const char* PS_configvalue(const char* section, const char* key) {
    return config_lookup ? config_lookup(section, key) : LKDValue(section, key);
}

void PS_SetVMFileLoader(PSVMFileLoader loader) { vm_loader = loader; }
PSVMFileLoader PS_GetVMFileLoader() { return vm_loader; }
