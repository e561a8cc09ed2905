// A second program of the suite drawing a page with cached figures: runs
// the PostScript text of argv[1] on a cached page and prints what the
// cache said, the number of procedure runs, the result and the page's
// digest.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "graphics/cache/image_cache.h"
#include "graphics/cache/tests/cache_page.h"
#include "graphics/graphics_family.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace {

int print_message(const char* text, const char* suffix) {
    std::printf("message %s%s\n", text ? text : "", suffix ? suffix : "");
    return 0;
}

const char* texmf_files(const char* type, const char* name) {
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static PSOpFamily families[3] = {{}, PSGraph_Family, {}};
    PS_SetMessageHook(print_message);
    PS_SetFileSearch(texmf_files);
    if (PS_Init("PellixCacheWorker", families, 0) != 1) return 3;
    cache_tests::CachePage page;
    if (!page.ready()) return 4;
    const int32_t result = PS_runstring(argv[1]);
    const PSObject* runs = PS_lookup(PS_userdict, PS_intern("runs", 0));
    std::printf("result %d\nruns %d\ndigest %llu\n", result,
                runs && PS_typeof(*runs) == PS_INTEGER ? runs->value.integer : -1,
                static_cast<unsigned long long>(page.digest()));
    ImageCache_Shutdown();
    return 0;
}
