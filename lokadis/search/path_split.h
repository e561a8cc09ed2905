// A search path (variables already expanded) turned into the ordered list
// of elements that a search walks.
//
// Elements are separated by ';' outside braces; each is brace-expanded and
// then passed through the directory filter. An element may be a folder, a
// folder ending "//" (its whole subtree), begin "!!" (ignored for the test
// and the search), begin ':' (a root of the network package index), or
// name a file (definition searches walk INI files).
#pragma once

#include "lokadis/search/search_log.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::lokadis {

constexpr std::size_t kMaxPathElements = 64;

// The directory filter: network roots pass; relative elements (beginning
// '.') are dropped; any other must exist and be readable, tested without a
// leading "!!" and then, when longer than 3 characters, without a trailing
// "//". Elements may name files as well as folders. The tested path of an
// element dropped as absent goes to *absent when given.
bool PassesDirectoryFilter(std::string_view element, const SearchLog& log = {}, std::string* absent = nullptr);

// The first kMaxPathElements elements of `path` that pass the filter. The
// tested paths of the elements dropped as absent go to *absent when given:
// a folder made later (a ~/texmf) belongs to the path from then on.
std::vector<std::string> SplitPath(std::string_view path, const SearchLog& log = {},
                                   std::vector<std::string>* absent = nullptr);

}  // namespace pellix::lokadis
