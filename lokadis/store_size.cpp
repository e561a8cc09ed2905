/*
 * Chooses how many bytes the store's mapping gets. store_size_to_map looks at the file already in
 * the runtime folder and falls back on configured_store_size, which reads the environment and
 * answers a bad value with a message and the default.
 */
#include "lokadis/store_size.h"

#include "lokadis/store_layout.h"
#include "platform/runtime_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace lokadis {

std::size_t configured_store_size() {
    const char* text = std::getenv("PELLIX_LKD_STORE_SIZE");
    if (!text || !*text)
        return kDefaultStoreSize;
    char* end = nullptr;
    // A successful strtoull leaves errno as it was, so a stale value would reject a good number.
    errno = 0;
    unsigned long long size = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || size < kMinStoreSize || size > kMaxStoreSize) {
        std::fprintf(stderr, "Lokadis: PELLIX_LKD_STORE_SIZE=%s is not a size from %zu to %zu; using %zu\n",
                     text, kMinStoreSize, kMaxStoreSize, kDefaultStoreSize);
        return kDefaultStoreSize;
    }
    return static_cast<std::size_t>(size);
}

std::size_t store_size_to_map(const char* name) {
    std::string path = pellix::platform::runtime_path(name, ".map");
    struct stat st;
    if (!path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        std::size_t(st.st_size) >= kMinStoreSize && std::size_t(st.st_size) <= kMaxStoreSize)
        return static_cast<std::size_t>(st.st_size);
    return configured_store_size();
}

}  // namespace lokadis
