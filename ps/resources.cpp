/*
 * Creates the resource category directory on the first call and hands out the same one afterwards.
 * The directory pointer is stored only after the dictionary is made and defined, so a failed call
 * returns null and the next one tries again. The interned names stay zero until that success.
 */
#include "ps/resources.h"

#include <cstdlib>

#include "ps/dict.h"
#include "ps/kernel_search.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

PSDict* directory = nullptr;
PSResourceNames names{};

int32_t directory_size() {
    const char* value = PS_configvalue("memory", "categorydirectory_size");
    if (!value || !*value) return 64;
    int32_t size = std::atoi(value);
    return size < 0 ? 0 : size;
}

}  // namespace

PSDict* PS_InitResources() {
    if (directory) return directory;
    int mode = PS_AllocMode;
    PSDict* context = PS_DynaContext;
    PS_AllocMode = 1;
    PS_DynaContext = nullptr;
    PSDict* made = PS_newdict(directory_size());
    // Put back before the result is tested, so a failed allocation also leaves the caller's mode
    // and context as they were.
    PS_AllocMode = mode;
    PS_DynaContext = context;
    if (!made || !PS_def(PS_systemdict, PS_intern("CategoryDirectory", 0), PS_dictobject(made))) return nullptr;
    names = {PS_intern("DefineResource", 0), PS_intern("UndefineResource", 0), PS_intern("FindResource", 0),
             PS_intern("ResourceStatus", 0), PS_intern("ResourceForAll", 0),   PS_intern("Category", 0),
             PS_intern("InstanceType", 0)};
    directory = made;
    return directory;
}

const PSResourceNames& PS_ResourceNames() { return names; }
