#include "platform/dde_path.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/runtime_dir.h"

std::string DDE_ServicePath(const char* service) {
    std::string folder = pellix::platform::runtime_dir();
    if (folder.empty()) return {};
    folder += "/dde";
    // Inside the private runtime folder nobody else can have made it.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder + "/" + service;
}
