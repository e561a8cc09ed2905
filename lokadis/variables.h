// Configuration variables: a name looked up in the environment (as the
// INI allows), in the program's own sections, in [memory] and in [common];
// and the expansion of "$NAME" and "${A,B}" references inside strings.
#pragma once

#include "lokadis/store.h"

#include <string>
#include <vector>

namespace lokadis {

// The caller holds the lock for all of these.
const char* LookupVar(Store& store, const char* name);
// Names separated by commas, tried in order.
const char* LookupVarList(Store& store, const std::string& names);

// Expands src into out, which holds room bytes with its NUL; chain is the
// list of names being expanded, innermost last. Returns the room left.
std::size_t ExpandVars(Store& store, const char* src, char* out, std::size_t room,
                       std::vector<std::string>& chain);

// The expansion of src into a buffer of `room` bytes, as a string.
std::string expand_variables(Store& store, const char* src, std::size_t room,
                             std::vector<std::string> chain = {});

}  // namespace lokadis
