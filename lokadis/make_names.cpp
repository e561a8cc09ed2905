#include "lokadis/make_names.h"

namespace lokadis {
namespace {

bool plain_character(char c, bool slash_allowed) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '+' || c == '-' || (slash_allowed && c == '/');
}

}  // namespace

bool safe_make_name(const std::string& name) {
    if (name.empty() || name[0] == '-')
        return false;
    for (char c : name)
        if (!plain_character(c, true))
            return false;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool safe_package_name(const std::string& name) {
    if (name.empty() || name[0] == '-' || name[0] == '.')
        return false;
    for (char c : name)
        if (!plain_character(c, false))
            return false;
    return true;
}

}  // namespace lokadis
