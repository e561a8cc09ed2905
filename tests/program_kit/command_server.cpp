#include "tests/program_kit/command_server.h"

#include "platform/dde_path.h"

namespace pellix::testing {

std::unique_ptr<wxConnectionBase> Connect_Command_Server(const std::string& service, const char* topic) {
    wxClient client;
    return std::unique_ptr<wxConnectionBase>(
        client.MakeConnection("localhost", wxString::FromUTF8(DDE_ServicePath(service.c_str()).c_str()), topic));
}

bool Execute_Command(const std::string& service, const char* text) {
    std::unique_ptr<wxConnectionBase> c = Connect_Command_Server(service);
    if (!c) return false;
    const bool done = c->Execute(text);
    c->Disconnect();
    return done;
}

}  // namespace pellix::testing
