#include "tools/setup/install_settings.h"

#include "lokadis/lokadis.h"

#include <strings.h>

namespace pellix::setup {
namespace {

bool Yes(const char* section, const char* key) {
    const char* value = LKDValue(section, key);
    if (!value)
        return false;
    for (const char* yes : {"1", "yes", "on", "true"})
        if (strcasecmp(value, yes) == 0)
            return true;
    return false;
}

}  // namespace

InstallSettings ReadInstallSettings() {
    InstallSettings settings;
    settings.unchecked_allowed = Yes("Setup", "InstallUnchecked");
    return settings;
}

}  // namespace pellix::setup
