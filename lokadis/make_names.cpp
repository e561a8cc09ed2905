/*
 * Decides by a whitelist of ASCII characters whether a name may be used for making or installing a
 * file. Relative paths are split at '/' and each part is checked alone; package names are checked
 * whole, so a '/' refuses them.
 */
#include "lokadis/make_names.h"

namespace lokadis {
namespace {

bool plain_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '+' || c == '-';
}

bool plain_name(const std::string& name) {
    for (char c : name)
        if (!plain_character(c))
            return false;
    return !name.empty();
}

}  // namespace

std::optional<std::vector<std::string>> relative_path_parts(const std::string& path) {
    std::vector<std::string> parts;
    // The bound includes path.size() so that an empty path or the end of "a/" still yields an
    // empty part, which plain_name refuses.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!plain_name(part) || part == "." || part == "..")
            return std::nullopt;
        parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

bool safe_make_name(const std::string& name) {
    return !name.empty() && name[0] != '-' && relative_path_parts(name).has_value();
}

bool safe_package_name(const std::string& name) {
    return plain_name(name) && name[0] != '-' && name[0] != '.';
}

}  // namespace lokadis
