#include "apps/console/command_server.h"

#include "lokadis/lokadis.h"
#include "platform/dde_path.h"
#include "shell/dde_server.h"

#include <algorithm>

const char kConsoleService[] = "Pellix.DDE.Console";

namespace {

void Post(const char* text, const char* detail, int kind = LKD_KIND_RUN) {
    LKDMessage(nullptr, (std::string(text) + detail).c_str(), kind);
}

class ConsoleConnection : public wxConnection {
public:
    explicit ConsoleConnection(const ConsoleServer::Receiver& receiver) : receiver_(receiver) {}
    bool OnExec(const wxString&, const wxString& data) override {
        const wxScopedCharBuffer text = data.utf8_str();
        Post("INFO: DDE server Execute ", text.data());
        receiver_(text.data());
        return true;
    }
    // The server owns its connections; the toolkit must not delete one.
    bool OnDisconnect() override { return true; }

private:
    const ConsoleServer::Receiver& receiver_;
};

}  // namespace

std::unique_ptr<ConsoleServer> ConsoleServer::Start(Receiver receiver) {
    std::unique_ptr<ConsoleServer> server(new ConsoleServer(std::move(receiver)));
    const std::string path = DDE_ServicePath(kConsoleService);
    if (path.empty() || !server->Create(wxString::FromUTF8(path.c_str()))) {
        Post("ERROR: DDE server failed to start ", kConsoleService, LKD_KIND_ERROR);
        return nullptr;
    }
    Post("INFO: DDE server started ", kConsoleService);
    Post("INFO: DDE server ", "uses DDE");
    return server;
}

ConsoleServer::~ConsoleServer() {
    for (const std::unique_ptr<wxConnection>& connection : connections_)
        if (connection->GetConnected())
            connection->Disconnect();
}

wxConnectionBase* ConsoleServer::OnAcceptConnection(const wxString& topic) {
    if (topic != "CommandLine") {
        Post("ERROR: DDE server ", "Unknown topic, connection refused", LKD_KIND_ERROR);
        return nullptr;
    }
    std::erase_if(connections_, [](const std::unique_ptr<wxConnection>& c) { return !c->GetConnected(); });
    connections_.push_back(std::make_unique<ConsoleConnection>(receiver_));
    return connections_.back().get();
}
