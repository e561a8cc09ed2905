// The usage report of the request "!Usage".
#pragma once

namespace lokadis {

// Prints the store's use, the configuration files, the databases, every
// program's file types with their search paths and cached answers, the
// installed TrueType fonts and the console-tracking area to standard
// output, and flushes it.
void LKDUsage();

}  // namespace lokadis
