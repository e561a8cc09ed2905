// Which names a document, an index or a mirror may hand to a program that
// makes or installs files. The names become arguments of TeX Live's tools
// and parts of file paths, so only plain file-name characters pass: no
// option look-alikes, no way out of the tree, nothing a tool could read as
// syntax.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lokadis {

// The parts of a path that stays inside the folder it is read against:
// nullopt unless every part between the '/' is a plain name of
// [A-Za-z0-9._+-] that is not empty, "." or ".." (so no absolute path, no
// doubled or trailing '/'). Every name that is made or installed under a
// folder passes here first.
std::optional<std::vector<std::string>> relative_path_parts(const std::string& path);

// A file name to make: a relative path as above with no leading '-'.
bool safe_make_name(const std::string& name);

// A package name: characters of [A-Za-z0-9._+-] only, not empty, no
// leading '-' or '.'.
bool safe_package_name(const std::string& name);

}  // namespace lokadis
