// Inverse search: a click on a typeset character sends its source place to
// the editor. By default that is Marlet: the line "+LINE FILE" goes to its
// command service, and a Marlet that is not running is started with those
// two arguments. The prolog may name another editor instead with a
// command-line template in "InverseSearchCommand" of userdict (never a
// value a document left anywhere else), such as
// (emacsclient +%l %f): it is split into arguments first and %f (the file),
// %l (the line), %c (the column) and %% are filled into each argument, so a
// file name stays one argument; the editor is started with them, never
// through a shell.
#pragma once

#include <string>
#include <vector>

namespace sevok {

// The editor's arguments from the template; empty for an empty template.
std::vector<std::string> Editor_Arguments(const std::string& command_template, const std::string& file, int line,
                                          int column);

// file as the source special names it (relative to the document's
// folder), 1-based line and column. 1 when the place was handed on.
int Send_Source_Place(const char* file, int line, int column);

}  // namespace sevok
