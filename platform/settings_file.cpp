/*
 * Judges a settings file by its stat data, testing in a fixed order so that the reason given is
 * the first test that fails.
 */
#include "platform/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pellix::platform {

bool trusted_settings_file(const std::string& path, std::string* why) {
    std::string reason;
    struct stat st;
    // stat follows symbolic links, so the target is judged.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        reason = "not a regular file";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        reason = "writable by others";
    else if (st.st_uid != getuid() && st.st_uid != 0)
        reason = "owned by another user";
    if (why) *why = reason;
    return reason.empty();
}

}  // namespace pellix::platform
