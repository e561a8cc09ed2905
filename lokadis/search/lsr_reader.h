// Reader of ls-R file databases: the listing of a TeX tree, made of
// directory lines ("./fonts/tfm:") each followed by the names of the files
// in that folder.
//
//   - Lines of any length are read whole; a CR before the LF is dropped.
//   - A directory line ends ':'. One beginning "./" (or the line ".:") is
//     relative to the prefix; any other is taken as written. A directory
//     with a hidden component (".svn", "..") is skipped with its files.
//   - A line beginning ':' names a package of the network index: the
//     prefix becomes ":package:" and a directory line must follow.
//   - Any other non-empty line is a file of the current directory; "." and
//     "..", names holding '/' or NUL, and files before the first directory
//     line are skipped.
// Names keep their spelling exactly as they stand in the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellix::lokadis {

// Called for each file with its directory (ending '/', or the bare prefix
// for files of the prefix itself, e.g. ":package:") and its name. The
// directory view stays the same object for all files of one directory
// line, so a caller that stores directories once can compare it cheaply.
using LsRFileHandler = std::function<void(std::string_view directory, std::string_view name)>;

struct LsRSummary {
    std::size_t files = 0;  // files handed to the handler
    std::string prefix;     // the prefix in force at the end (the database's root)
};

// Reads a database from `in`. `prefix` is the folder that relative
// directory lines hang off, ending '/'.
LsRSummary ReadLsR(std::FILE* in, std::string prefix, const LsRFileHandler& on_file);

// Opens and reads the database at `path`; the prefix is the path without
// its last four characters ("/t/ls-R" gives "/t/"). nullopt when the file
// cannot be opened.
std::optional<LsRSummary> ReadLsRFile(const std::string& path, const LsRFileHandler& on_file);

}  // namespace pellix::lokadis
