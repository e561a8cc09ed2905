// A TeX tool run for a document (bibtex on its .aux, makeindex on its
// .idx, latex on its source) where the document's folder cannot aim it.
// The folder may hold what its author chose, links included ("paper.bbl ->
// ~/.bashrc", a .bst or .ist that names the files to write): so the tool
// runs in a private folder of its own, holding copies of the files it is
// handed; it finds the document's other files (.bib, .bst, .ist, \input
// files) through the search paths, reads what the document names with
// TeX Live's paranoid rule (no absolute paths, no "..", no dotfiles) and
// writes only there. Then what it made is put beside the source, each
// file made anew and renamed over its name, never through a link of that
// name.
#pragma once

#include <string>
#include <vector>

namespace toolrun {

struct ToolRun {
    std::string folder;               // the document's folder
    std::vector<std::string> inputs;  // names in it the tool is handed
    std::vector<std::string> argv;    // the tool and its arguments
};

struct ToolResult {
    int exit_code = 1;
    std::vector<std::string> brought;   // names written beside the source
    std::vector<std::string> refused;   // "NAME: why" for those not written
    std::string error;                  // why the tool did not run
};

// The environment the tool gets: the private folder first, then the
// document's, then the tree, for every kind of file the tools look for;
// paranoid writing, and paranoid reading for the tools that read what a
// document names.
std::vector<std::string> Tool_Environment(const std::string& folder, const std::string& tool);

// Runs the tool with its output on ours; the private folder is gone after.
ToolResult Run_Tool(const ToolRun& run);

}  // namespace toolrun
