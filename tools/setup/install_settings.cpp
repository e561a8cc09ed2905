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

// A positive whole number of bytes; fallback when the key is missing or
// not one.
long long Bytes(const char* section, const char* key, long long fallback) {
    const char* value = LKDValue(section, key);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const long long bytes = std::strtoll(value, &end, 10);
    return *end == '\0' && bytes > 0 ? bytes : fallback;
}

}  // namespace

InstallSettings ReadInstallSettings() {
    InstallSettings settings;
    settings.unchecked_allowed = Yes("Setup", "InstallUnchecked");
    settings.transfer_limit = Seconds("Setup", "TransferTimeLimit", settings.transfer_limit);
    settings.request_limit = Seconds("Setup", "RequestTimeLimit", settings.request_limit);
    settings.file_size_limit = Bytes("Setup", "FileSizeLimit", settings.file_size_limit);
    return settings;
}

}  // namespace pellix::setup
