// Comparisons of a found file's path with a search-path element.
//
// '/' and '\' count as the same separator. File names on this system are
// case-sensitive, so every other character must be equal as it is. A path
// beginning ':' belongs to the network package index (":package:path").
#pragma once

#include <string_view>

namespace pellix::lokadis {

// Whether `root` is a prefix of `path`. Two network paths (both beginning
// ':') always match: the network index has one root for all packages.
bool PathPrefix(std::string_view root, std::string_view path);

// Whether the file at `file_path` lies in the folders that `pattern`
// stands for. The pattern is a folder, and its "//" stands for any number
// of folder levels: "/t/fonts//tfm" covers "/t/fonts/tfm/x.tfm" and
// "/t/fonts/a/b/tfm/x.tfm"; a trailing "//" covers the whole subtree.
// Otherwise the file must sit directly in the folder. For two network
// paths the package parts are not compared.
bool DirMatch(std::string_view file_path, std::string_view pattern);

}  // namespace pellix::lokadis
