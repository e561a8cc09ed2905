// The folders of the TeX tree, which document content may read in the
// safe mode: the TEXMF search roots of the configuration with their
// variables expanded.
#pragma once

#include <string>
#include <vector>

// A configuration variable's raw value, or none.
using PSVariableLookup = const char* (*)(const char* name);

// The roots named by TEXMF, TEXMFVAR and TEXMFSYSVAR: "$NAME" and
// "${NAME}" expanded through lookup (at most a few levels deep), braces
// opened into their alternatives, "!!" marks dropped. Only absolute paths
// are given; a root that names no folder is kept (the caller resolves).
std::vector<std::string> PS_TeXTreeRoots(PSVariableLookup lookup);

// The same for TEXMFVAR alone: where TeX Live's font making puts what it
// makes for the user. TEXMFSYSVAR is the system's, written by its
// administrator's runs (fmtutil-sys, updmap-sys) only, unless TEXMFVAR
// names it too.
std::vector<std::string> PS_TeXVarRoots(PSVariableLookup lookup);
