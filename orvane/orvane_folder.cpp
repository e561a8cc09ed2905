#include "orvane/orvane_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace orvane {

bool RunFolder::create(std::string* error)
{
    reset();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data())) {
        *error = "can't create a folder from " + pattern + ": " + std::strerror(errno);
        return false;
    }
    path_ = path.data();
    return true;
}

void RunFolder::reset()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    path_.clear();
}

}  // namespace orvane
