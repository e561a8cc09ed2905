// The console's own command line made into the one line it runs: options
// in front are skipped, the rest joined with blanks.
#pragma once

#include <string>

// Skips the leading arguments that begin with '-' (a '-' argument after
// the first other one is kept), joins the rest with one blank between them
// and puts '"' around an argument that holds a blank. The line is reported
// to the message store.
std::string Join_Command_Line(int argc, const char* const* argv);
