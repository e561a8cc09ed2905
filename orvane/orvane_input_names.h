// The names kpathsea tries for a TeX input, in its order: a file the job
// wrote is found by the same lookups that find it on disk under latex.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// "foo" and "foo.vrb" are tried with ".tex" appended first, then as they
// stand; a name ending in ".tex" or in one of the other suffixes of TeX
// inputs (".sty", ".cls", ".aux", ...) only as it stands.
std::vector<std::string> Tex_Input_Names(const std::string& name);

}  // namespace orvane
