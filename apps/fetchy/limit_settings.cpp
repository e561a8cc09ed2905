/*
 * Turns setting texts into limits, giving the fallback unless the whole text parses to a positive
 * number in range.
 */
#include "apps/fetchy/limit_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fetchy {

std::chrono::milliseconds SecondsSetting(const char* text, std::chrono::milliseconds fallback) {
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e6)
        return fallback;
    // A tiny positive value must not become 0: 0.0004 s is 0.4 ms, rounds to 0 and is raised to 1.
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

long long BytesSetting(const char* text, long long fallback) {
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long long bytes = std::strtoll(text, &end, 10);
    return *end == '\0' && bytes > 0 ? bytes : fallback;
}

}  // namespace fetchy
