// Reader templates: the command lines of [Extensions] in the private INI
// file that open a document of one extension, for example
//   dvi=<xdvi> -sourceposition {#} ^.dvi
// In a template, every "%s" (at most two) is first replaced by the root
// folder; then '^' stands for the document's path without its extension,
// '#' for the parameters, text between '{' and '}' is kept only when there
// are parameters (the braces are dropped), '~' takes the next character
// literally (a '~' at the very end is dropped), and "<name>" stands for the
// path of a program found in $TEXBIN (nothing when it is not found).
#pragma once

#include <string>

namespace guidara {

// Finds a program named in a template; empty when not found.
using ProgramLookup = std::string (*)(const std::string& name);

// The program's path through Lokadis, search class "$TEXBIN".
std::string FindTeXProgram(const std::string& name);

std::string ExpandReaderTemplate(const std::string& reader_template, const std::string& root,
                                 const std::string& document_path, const std::string& parameters,
                                 ProgramLookup find_program = FindTeXProgram);

}  // namespace guidara
