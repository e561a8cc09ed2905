#include "orvane/orvane_ready.h"

#include <poll.h>
#include <unistd.h>

#include <ctime>

#include "orvane/orvane_wire.h"

namespace orvane {

namespace {

// How long a ready engine may take to say Hello once handed the document:
// one asked for while it still loads its format answers after the load.
constexpr int HELLO_WAIT_MS = 30000;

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
    WireWriter body;
    body.bytes(document_folder).i32(static_cast<int32_t>(document_env.size()));
    for (const std::string& entry : document_env) {
        const size_t equals = entry.find('=');
        body.bytes(entry.substr(0, equals)).bytes(equals == std::string::npos ? "" : entry.substr(equals + 1));
    }
    body.bytes(Ready_Document_Line(job, std::time(nullptr)));
    pollfd hello{tree_.runner(), POLLIN, 0};
    WireMessage message;
    const bool taken = Wire_Send(tree_.runner(), Wire::Document, body.body()) && poll(&hello, 1, HELLO_WAIT_MS) > 0 &&
                       Wire_Receive(tree_.runner(), &message) && message.type == Wire::Hello;
    if (message.fd >= 0)
        close(message.fd);
    if (!taken) {
        end();
        return false;
    }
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
