/*
 * Keeps one engine process tree started ahead of any document, and later passes it a document
 * through the runner's socket. The environment recorded at the start is compared with the present
 * one at the handover, and the differences travel with the document in a single message. Only an
 * answering Hello moves the tree and folder to the caller; an engine that fails the handover is
 * ended.
 */
#include "orvane/orvane_ready.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "orvane/orvane_wire.h"

namespace orvane {

namespace {

// How long a ready engine may take to say Hello once handed the document:
// one asked for while it still loads its format answers after the load.
constexpr int HELLO_WAIT_MS = 30000;

std::map<std::string, std::string> program_environment()
{
    std::map<std::string, std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // The split is at the first equals sign, so A=b=c gives the name A and the value b=c; an
        // entry without one is skipped.
        if (equals != std::string::npos)
            entries.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return entries;
}

std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

void ReadyEngine::make(const JobSpec& job, const std::vector<std::string>& env)
{
    if (tree_.running() || !Ready_Engine_Fits(job))
        return;
    end();
    std::string error;
    if (!folder_.create(&error))
        return;
    std::vector<std::string> ready_env = env;
    ready_env.push_back("ORVANE_READY=1");
    if (!tree_.spawn(Ready_Engine_Command(job), folder_.path(), ready_env, &error)) {
        end();
        return;
    }
    job_ = job;
    made_ = std::chrono::steady_clock::now();
    program_env_ = program_environment();
    own_names_ = Tree_Own_Variables();
    for (const std::string& entry : ready_env)
        own_names_.push_back(name_of(entry));
}

bool ReadyEngine::hand_over(const JobSpec& job, const std::string& document_folder,
                            const std::vector<std::string>& document_env, std::chrono::steady_clock::time_point now,
                            Tree* tree, RunFolder* folder)
{
    if (!tree_.alive())
        return false;
    if (job.format != job_.format || job.progname != job_.progname || job.tcx != job_.tcx ||
        now - made_ > READY_ENGINE_MAX_AGE) {
        end();
        return false;
    }
    std::vector<std::string> entries, dropped;
    const std::map<std::string, std::string> now_env = program_environment();
    const auto own = [this](const std::string& name) {
        return std::find(own_names_.begin(), own_names_.end(), name) != own_names_.end();
    };
    // A name the engine's start set is not reported as dropped, or the engine would be told to
    // lose a value its own start gave it.
    for (const auto& [name, value] : program_env_)
        if (!now_env.count(name) && !own(name))
            dropped.push_back(name);
    for (const auto& [name, value] : now_env) {
        const auto then = program_env_.find(name);
        if (then != program_env_.end() && then->second == value)
            continue;
        if (own(name)) {
            end();
            return false;
        }
        entries.push_back(name + "=" + value);
    }
    entries.insert(entries.end(), document_env.begin(), document_env.end());
    WireWriter body;
    // Each list goes after its count, which separates the entries from the dropped names behind
    // them.
    body.bytes(document_folder).i32(static_cast<int32_t>(entries.size()));
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        body.bytes(entry.substr(0, equals)).bytes(equals == std::string::npos ? "" : entry.substr(equals + 1));
    }
    body.i32(static_cast<int32_t>(dropped.size()));
    for (const std::string& name : dropped)
        body.bytes(name);
    body.bytes(Ready_Document_Line(job, std::time(nullptr)));
    pollfd hello{tree_.runner(), POLLIN, 0};
    WireMessage message;
    // The receive runs only once poll reports the socket within the time limit; a timeout, a
    // failed send or receive, or another message type all count as not taken.
    const bool taken = Wire_Send(tree_.runner(), Wire::Document, body.body()) && poll(&hello, 1, HELLO_WAIT_MS) > 0 &&
                       Wire_Receive(tree_.runner(), &message) && message.type == Wire::Hello;
    // A descriptor that came with the reply would otherwise stay open in this process, whatever
    // the outcome.
    if (message.fd >= 0)
        close(message.fd);
    if (!taken) {
        end();
        return false;
    }
    // Until here the caller's tree and folder are untouched, so a false return leaves them as they
    // were.
    tree->take_from(tree_);
    folder->take_from(folder_);
    return true;
}

void ReadyEngine::end()
{
    tree_.kill_all();
    folder_.reset();
}

}  // namespace orvane
