// The file list the engine's -recorder option writes (<job>.fls): which
// files a run read and wrote.
#pragma once

#include <string>
#include <vector>

namespace orvane {

struct RecordedFiles {
    // Inputs that belong to the document: relative names, and absolute
    // names inside `source_folder` turned relative; the TeX tree's files
    // and the job's own outputs are left out.
    std::vector<std::string> document_inputs;
    // Outputs, relative to the run's folder, in the order written.
    std::vector<std::string> outputs;
};

RecordedFiles Read_Recorder_File(const std::string& path, const std::string& run_folder,
                                 const std::string& source_folder);

// Files the run looked for and did not find, from TeX's "I can't find
// file `NAME'." and LaTeX's "File `NAME' not found." on the terminal. A
// name without extension also stands for NAME.tex.
std::vector<std::string> Missing_Inputs(const std::string& terminal);

// LaTeX and its packages ask for another run when labels, the contents or
// outlines changed: "Rerun to get cross-references right." and the like.
bool Asks_For_Rerun(const std::string& terminal);

}  // namespace orvane
