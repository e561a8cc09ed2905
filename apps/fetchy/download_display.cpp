/*
 * Turns a URL and byte counts into the texts and bar position of a download dialog.
 */
#include "apps/fetchy/download_display.h"

#include <algorithm>

namespace fetchy {
namespace {

constexpr std::size_t kMaxShownHost = 20;

}  // namespace

std::string MakeDownloadLabel(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return std::string(url);
    const std::size_t last_separator = url.find_last_of("/\\");
    // A URL ending in "host/a/b.zip" gives "b.zip"; with no path the last separator belongs to
    // "://", so the host serves as the name.
    const std::string_view name = url.substr(last_separator + 1);

    std::string_view host = url.substr(scheme_end + 3);
    host = host.substr(0, host.find_first_of("/\\"));
    std::string shown_host(host.substr(0, kMaxShownHost));
    if (host.size() > kMaxShownHost)
        shown_host += "...";
    return std::string(name) + " from " + shown_host;
}

int ProgressPosition(long long total, long long expected) {
    const long long position = expected < 1 ? total : total * 100 / expected;
    // Clamped before narrowing, so a huge count cannot wrap: 3000 of 2000 bytes gives 150, shown
    // as 100.
    return static_cast<int>(std::clamp(position, 0LL, 100LL));
}

std::string ProgressText(long long total, long long expected) {
    if (expected < 1)
        return std::to_string(total / 1024) + " KB";
    return std::to_string(total / 1024) + " KB of " + std::to_string(expected / 1024) + " KB";
}

}  // namespace fetchy
