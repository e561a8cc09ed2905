#include "tools/setup/install_settings.h"

#include "apps/fetchy/limit_settings.h"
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
    settings.transfer_limit = fetchy::SecondsSetting(LKDValue("Setup", "TransferTimeLimit"), settings.transfer_limit);
    settings.request_limit = fetchy::SecondsSetting(LKDValue("Setup", "RequestTimeLimit"), settings.request_limit);
    settings.file_size_limit = fetchy::BytesSetting(LKDValue("Setup", "FileSizeLimit"), settings.file_size_limit);
    return settings;
}

}  // namespace pellix::setup
