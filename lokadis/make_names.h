// Which names a document may hand to a program that makes or installs
// files. The names become arguments of TeX Live's tools and parts of file
// paths, so only plain file-name characters pass: no option look-alikes,
// no way out of the tree, nothing a tool could read as syntax.
#pragma once

#include <string>

namespace lokadis {

// A file name to make: characters of [A-Za-z0-9._+/-] only, not empty, no
// leading '-', no ".." component.
bool safe_make_name(const std::string& name);

// A package name: characters of [A-Za-z0-9._+-] only, not empty, no
// leading '-' or '.'.
bool safe_package_name(const std::string& name);

}  // namespace lokadis
