// The argument vector that makes one file with TeX Live's tools, shared by
// the library and the make tool Maklet, so both run the same command.
#pragma once

#include <string>
#include <vector>

namespace lokadis {

// The words of a type's make command with the file name added. A PK name
// "<font>.<dpi>pk" for mktexpk becomes the options mktexpk needs to make
// that resolution: "--dpi <dpi> --bdpi <base> --mag <dpi>/<base> --mfmode
// <mode> <font>", the base resolution and mode taken from the command's own
// "--bdpi" and "--mfmode" words (600 and ljfour when it has none). Any
// other command gets the name as its last argument.
std::vector<std::string> make_argv(const std::vector<std::string>& command, const std::string& name);

// The words of a make command line, split at blanks.
std::vector<std::string> command_words(const std::string& command);

// Whether path, as a make tool printed it, is the file made for name: an
// absolute path to a readable regular file whose last component is name's
// last component (or that with one of extensions, when name has no '.').
bool is_made_file(const std::string& path, const std::string& name, const std::string& extensions);

// The last line of a tool's output that is_made_file accepts, or "".
std::string made_file_in_output(const std::string& output, const std::string& name, const std::string& extensions);

}  // namespace lokadis
