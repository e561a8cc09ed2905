// Where a program of the suite (maklet, setup) is found: every program
// that starts another finds it the same way.
#pragma once

#include <string>

namespace lokadis {

// The program `name` beside this program (an installation keeps the suite
// in one folder), else the installation's "Program" file (the build tree
// keeps each program in a folder of its own), else the bare name, which
// the start looks for on PATH. A found path is kept for the rest of the
// process: the document tools wall themselves in after their start, and
// the "Program" search lists folders the wall then hides.
std::string suite_program_path(const std::string& name);

// Drops the kept paths (the library is detached; the next attachment may
// name other folders).
void forget_suite_programs();

}  // namespace lokadis
