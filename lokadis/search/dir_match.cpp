#include "lokadis/search/dir_match.h"

#include <vector>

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

// Matches a file path against a pattern. Each "//" of the pattern may
// stand for any number of folder levels, so a match has to try every
// component boundary for each of them: a plain recursion is exponential in
// the number of "//". The tails already known not to match are remembered,
// which bounds the work by (file length) x (pattern length) attempts.
class Matcher {
public:
    Matcher(std::string_view file, std::string_view pattern) : file_(file), pattern_(pattern) {}

    bool match(std::size_t f, std::size_t p) {
        while (f < file_.size() && p < pattern_.size()) {
            if (same_char(file_[f], pattern_[p])) {
                ++f;
                ++p;
                continue;
            }
            // At the second separator of a "//": any number of folder
            // levels may lie between what matched and the rest.
            bool doubled = p > 0 && f > 0 && is_separator(pattern_[p]) && is_separator(pattern_[p - 1]);
            if (!doubled)
                return false;
            while (p < pattern_.size() && is_separator(pattern_[p]))
                ++p;
            if (p == pattern_.size())
                return true;
            for (; f < file_.size(); ++f)
                if (is_separator(file_[f - 1]) && same_char(file_[f], pattern_[p]) && tail_matches(f, p))
                    return true;
            return false;
        }
        if (p < pattern_.size())
            return false;
        return only_file_name_left(file_.substr(f));
    }

private:
    bool tail_matches(std::size_t f, std::size_t p) {
        if (failed_.empty())
            failed_.assign((file_.size() + 1) * (pattern_.size() + 1), false);
        std::size_t slot = f * (pattern_.size() + 1) + p;
        if (failed_[slot])
            return false;
        bool matched = match(f, p);
        failed_[slot] = !matched;
        return matched;
    }

    std::string_view file_;
    std::string_view pattern_;
    std::vector<bool> failed_;  // by (f, p), made on the first "//" tried
};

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
    return Matcher(file_path, pattern).match(0, 0);
}

}  // namespace pellix::lokadis
