#include "tests/program_kit/command_server.h"

#include <chrono>
#include <thread>

#include "platform/dde_path.h"

namespace pellix::testing {

std::unique_ptr<wxConnectionBase> Connect_Command_Server(const std::string& service, const char* topic) {
    wxClient client;
    return std::unique_ptr<wxConnectionBase>(
        client.MakeConnection("localhost", wxString::FromUTF8(DDE_ServicePath(service.c_str()).c_str()), topic));
}

bool Execute_Command(const std::string& service, const char* text) {
    // A server busy with a long event accepts late, and a full listen queue
    // refuses a connect at once: the line goes only over an accepted
    // conversation, so trying again can't hand it over twice.
    std::unique_ptr<wxConnectionBase> c;
    for (int attempt = 0; attempt < 40 && !c; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        c = Connect_Command_Server(service);
    }
    if (!c) return false;
    const bool done = c->Execute(text);
    c->Disconnect();
    return done;
}

}  // namespace pellix::testing
