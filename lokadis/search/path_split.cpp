/*
 * Turns a path into its search elements in one pass: cut at the semicolons outside braces,
 * brace-expand each piece, and test each result against the file system. Order is kept from left
 * to right. Once the list is full the pass stops, so later elements are neither tested nor
 * reported as absent.
 */
#include "lokadis/search/path_split.h"

#include "lokadis/search/brace_expand.h"

#include <unistd.h>

namespace pellix::lokadis {

namespace {

// The pieces between the ';' of brace depth 0.
std::vector<std::string_view> split_at_semicolons(std::string_view path) {
    std::vector<std::string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A '}' with no open brace leaves depth at 0, so "a};b" is still cut at its ';'.
        if (path[i] == '{')
            ++depth;
        else if (path[i] == '}' && depth > 0)
            --depth;
        else if (path[i] == ';' && depth == 0) {
            pieces.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(path.substr(start));
    return pieces;
}

}  // namespace

bool PassesDirectoryFilter(std::string_view element, const SearchLog& log, std::string* absent) {
    if (!element.empty() && element.front() == ':')
        return true;
    if (!element.empty() && element.front() == '.') {
        log.Trace("WARNING: pass relative directory: " + std::string(element));
        return false;
    }
    std::string_view folder = element;
    if (folder.substr(0, 2) == "!!")
        folder.remove_prefix(2);
    // "!!/t/fonts//" is tested as "/t/fonts". The length limit leaves a bare "//" as it is instead
    // of reducing it to nothing.
    if (folder.size() > 3 && folder.substr(folder.size() - 2) == "//")
        folder.remove_suffix(2);
    std::string tested(folder);
    if (!tested.empty() && access(tested.c_str(), R_OK) == 0) {
        log.Trace("Accept directory: " + std::string(element));
        return true;
    }
    log.Trace("Pass absent directory: " + std::string(element));
    if (absent)
        *absent = std::move(tested);
    return false;
}

std::vector<std::string> SplitPath(std::string_view path, const SearchLog& log, std::vector<std::string>* absent) {
    std::vector<std::string> elements;
    for (std::string_view piece : split_at_semicolons(path))
        for (std::string& element : BraceExpand(piece, log)) {
            if (elements.size() == kMaxPathElements)
                return elements;
            // Stays empty for a relative or an empty element, which is how those drop out without
            // being listed as absent.
            std::string missing;
            if (PassesDirectoryFilter(element, log, &missing))
                elements.push_back(std::move(element));
            else if (absent && !missing.empty())
                absent->push_back(std::move(missing));
        }
    return elements;
}

}  // namespace pellix::lokadis
