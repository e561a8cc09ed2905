// A setup request names a package of the network index: "<index path>+
// <package>". The files to install are the index's entries of that
// package, each as a path relative to the TeX tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellix::setup {

struct PackageRequest {
    std::string index;    // the network index (an ls-R file with packages)
    std::string package;  // a plain package name
};

// Splits request at the '+' whose left side is an existing index file and
// whose right side is a plain package name; nullopt when there is none.
std::optional<PackageRequest> ParsePackageRequest(const std::string& request);

// The files of the package in its index, relative to the tree ("tex/latex/
// x/x.sty"), in index order. Entries whose path is not a plain relative
// one (lokadis::relative_path_parts: an absolute path, an empty, "." or
// ".." part, characters outside plain file names) are left out and named
// in *refused, and so are "ls-R" at the tree's root, the tree's database,
// and the record of installed packages (installed_record.h). Empty when
// the index has no such package.
std::vector<std::string> PackageFiles(const PackageRequest& request, std::vector<std::string>* refused);

}  // namespace pellix::setup
