/*
 * Makes a uniquely named folder with mkdtemp and removes it again on destruction.
 */
#include "tests/gtest_main/scratch_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace pellix::testing {

ScratchFolder::ScratchFolder(const std::string& stem) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/" + stem + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    made_ = mkdtemp(text.data()) != nullptr;
    path_ = made_ ? std::string(text.data()) : base;
}

ScratchFolder::~ScratchFolder() {
    // When nothing was made, path_ is the shared base folder, which must not be deleted.
    if (!made_) return;
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pellix::testing
