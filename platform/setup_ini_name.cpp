/*
 * One pass over the folder's entries settles the path: the exact spelling ends the search at once,
 * other spellings compete, and the exact name is the fallback.
 */
#include "platform/setup_ini_name.h"

#include <dirent.h>
#include <strings.h>

#include <memory>

namespace pellix::platform {

std::string setup_ini_in(const std::string& folder) {
    const std::string exact = folder + "/" + kSetupIniName;
    // With an empty folder the path above is "/Setup.INI", so the root is what must be listed.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.empty() ? "/" : folder.c_str()), closedir);
    if (!listing)
        return exact;
    std::string other;
    while (const dirent* entry = readdir(listing.get())) {
        if (strcasecmp(entry->d_name, kSetupIniName) != 0)
            continue;
        if (std::string(entry->d_name) == kSetupIniName)
            return exact;
        // The bytewise smallest name wins: "SETUP.INI" beats "setup.ini", as capitals sort first.
        if (other.empty() || other > entry->d_name)
            other = entry->d_name;  // the same one whatever order the folder lists them in
    }
    return other.empty() ? exact : folder + "/" + other;
}

}  // namespace pellix::platform
