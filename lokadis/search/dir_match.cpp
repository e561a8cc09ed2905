#include "lokadis/search/dir_match.h"

namespace pellix::lokadis {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool same_char(char a, char b) { return a == b || (is_separator(a) && is_separator(b)); }

// Skips ":package:" and one separator after it.
std::string_view without_package(std::string_view path) {
    std::size_t second = path.find(':', 1);
    if (second == std::string_view::npos)
        return {};
    path.remove_prefix(second + 1);
    if (!path.empty() && is_separator(path.front()))
        path.remove_prefix(1);
    return path;
}

// With the pattern used up: the file may hold only its own name after an
// optional separator.
bool only_file_name_left(std::string_view file) {
    if (!file.empty() && is_separator(file.front()))
        file.remove_prefix(1);
    for (char c : file)
        if (is_separator(c))
            return false;
    return true;
}

bool match(std::string_view file, std::string_view pattern) {
    std::size_t f = 0, p = 0;
    while (f < file.size() && p < pattern.size()) {
        if (same_char(file[f], pattern[p])) {
            ++f;
            ++p;
            continue;
        }
        // At the second separator of a "//" in the pattern: any number of
        // folder levels may lie between what matched and the rest.
        bool doubled = p > 0 && f > 0 && is_separator(pattern[p]) && is_separator(pattern[p - 1]);
        if (!doubled)
            return false;
        while (p < pattern.size() && is_separator(pattern[p]))
            ++p;
        std::string_view rest = pattern.substr(p);
        if (rest.empty())
            return true;
        // The rest must match from some component boundary on. The loop
        // tries each boundary once; the rest holds fewer "//" than the
        // whole, so the recursion ends.
        for (; f < file.size(); ++f)
            if (is_separator(file[f - 1]) && same_char(file[f], rest.front()) && match(file.substr(f), rest))
                return true;
        return false;
    }
    if (p < pattern.size())
        return false;
    return only_file_name_left(file.substr(f));
}

}  // namespace

bool PathPrefix(std::string_view root, std::string_view path) {
    if (!root.empty() && root.front() == ':' && !path.empty() && path.front() == ':')
        return true;
    if (root.size() > path.size())
        return false;
    for (std::size_t i = 0; i < root.size(); ++i)
        if (!same_char(root[i], path[i]))
            return false;
    return true;
}

bool DirMatch(std::string_view file_path, std::string_view pattern) {
    if (!file_path.empty() && file_path.front() == ':' && !pattern.empty() && pattern.front() == ':') {
        file_path = without_package(file_path);
        pattern = without_package(pattern);
    }
    return match(file_path, pattern);
}

}  // namespace pellix::lokadis
