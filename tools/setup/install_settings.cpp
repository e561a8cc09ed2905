#include "tools/setup/install_settings.h"

#include "lokadis/lokadis.h"

#include <cmath>
#include <cstdlib>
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

// A positive number of seconds; fallback when the key is missing or not
// one.
std::chrono::milliseconds Seconds(const char* section, const char* key, std::chrono::milliseconds fallback) {
    const char* value = LKDValue(section, key);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    double seconds = std::strtod(value, &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e6)
        return fallback;
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

}  // namespace

InstallSettings ReadInstallSettings() {
    InstallSettings settings;
    settings.unchecked_allowed = Yes("Setup", "InstallUnchecked");
    settings.transfer_limit = Seconds("Setup", "TransferTimeLimit", settings.transfer_limit);
    settings.request_limit = Seconds("Setup", "RequestTimeLimit", settings.request_limit);
    return settings;
}

}  // namespace pellix::setup
