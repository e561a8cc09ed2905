// An engine started before the program names a document: it loads its
// format while the program starts or while the user picks a file, and
// takes the document when one is opened, so that the first page waits only
// for the document's own preamble and page. Such an engine costs one
// process while it waits and ends with the program.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "orvane/orvane_folder.h"
#include "orvane/orvane_job.h"
#include "orvane/orvane_tree.h"

namespace orvane {

// A ready engine older than this is not handed a document: the log's first
// line gives the engine's start as the job's.
constexpr auto READY_ENGINE_MAX_AGE = std::chrono::minutes(10);

class ReadyEngine {
public:
    // Starts one for jobs like `job` in a run folder of its own, with the
    // environment entries `env` that do not depend on the document; nothing
    // when one waits already or `job` is not one a ready engine serves. One
    // that ended meanwhile (killed from outside) is replaced.
    void make(const JobSpec& job, const std::vector<std::string>& env);
    // Hands `job`'s document to the engine waiting, when it was made for
    // the same format and is younger than READY_ENGINE_MAX_AGE at `now`:
    // `document_env` (the entries that depend on the document, NAME=value)
    // and the document's folder, the reading gate of the preloaded library.
    // The program's environment may have grown since the engine started
    // (the main window's handle, named once the windows are made): what it
    // set, changed or dropped since goes along, as a cold start would
    // inherit it; one changed where the engine's start sets its own makes
    // the engine stale. True once the engine said Hello, its processes and folder then moved
    // into `tree` and `folder`; false when there was none or it could not
    // take the document (it is gone either way).
    bool hand_over(const JobSpec& job, const std::string& document_folder, const std::vector<std::string>& document_env,
                   std::chrono::steady_clock::time_point now, Tree* tree, RunFolder* folder);
    void end();

private:
    Tree tree_;
    RunFolder folder_;
    JobSpec job_;
    std::chrono::steady_clock::time_point made_{};
    // The program's environment when the engine started, and the names the
    // engine's start set itself.
    std::map<std::string, std::string> program_env_;
    std::vector<std::string> own_names_;
};

}  // namespace orvane
