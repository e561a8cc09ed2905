// The processes of a job's engine: the first one (started with the
// preloaded library, later the snapshot of the document's start, under
// which every other lives in one process group) and the socket of the
// process that typesets now, the runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvane/orvane_snapshots.h"
#include "platform/process.h"

namespace orvane {

class Tree {
public:
    Tree() = default;
    ~Tree() { kill_all(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Starts the engine in `folder` with the preloaded library.
    bool spawn(const std::vector<std::string>& argv, const std::string& folder,
               const std::vector<std::string>& env, std::string* error);
    bool alive() const { return process_.has_value(); }
    // Whether the first process still runs (reaps it when it ended).
    bool running() { return process_ && process_->running(); }
    // The runner's socket, -1 when none runs.
    int runner() const { return runner_; }
    // The output descriptor of the processes (only helpers write there).
    int output() const { return process_ ? process_->output_fd() : -1; }
    // Makes a new runner from `snapshot`, which then keeps another one
    // ready with `keep_spare`; false when the snapshot is gone.
    bool resume(Snapshot& snapshot, bool keep_spare);
    // Makes the paused runner take the state of `snapshot` in place (its
    // pages are its own already: no fork, no copy-on-write faults); false,
    // the runner gone, when it could not.
    bool restore(const Snapshot& snapshot);
    // A paused runner leaves when its socket closes.
    void drop_runner();
    // Ends every process of the job at once and reaps the first.
    void kill_all();
    // Takes the processes and the runner's socket of `other`, which keeps none.
    void take_from(Tree& other);

private:
    std::optional<pellix::platform::Process> process_;
    int runner_ = -1;
};

// The GLIBC_TUNABLES entry of the engine's environment, given the
// program's own value (or null).
std::string Engine_Tunables(const char* inherited);

// The names of the entries `Tree::spawn` adds to the environment it is given.
std::vector<std::string> Tree_Own_Variables();

// The preloaded library: beside liborvane.so.
std::string Preload_Library_Path();

}  // namespace orvane
