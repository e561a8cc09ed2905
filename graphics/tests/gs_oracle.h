// Ghostscript as the reference: runs a small generated PostScript program
// and returns what it printed.
#pragma once

#include <string>
#include <vector>

// True when "gs" can be started.
bool GS_Available();

// Writes program to a temporary file, runs gs -q -dNODISPLAY -dBATCH
// -dNOPAUSE -dNOSAFER on it and returns the output; exit code in *status.
std::string GS_Run(const std::string& program, int* status = nullptr);

// The numbers of gs's output in order (anything else is skipped).
std::vector<double> GS_Numbers(const std::string& output);

// Shared PostScript helpers: "dumppath" prints the current path through
// pathforall as lines "m x y", "l x y", "c x1 y1 x2 y2 x3 y3", "z".
extern const char* const GS_DUMP_PATH;
