/*
 * Accepts IPC connections on a per-user socket and hands the text of each Execute to one callback.
 * Start stores the callback before it opens the service, and every accepted connection borrows it
 * from the server. The server keeps the connections in its list: a later accept drops the
 * disconnected ones, and the destructor ends the rest.
 */
#include "apps/console/command_server.h"

#include "lokadis/post_message.h"
#include "platform/dde_path.h"
#include "shell/dde_server.h"

#include <algorithm>

const char kConsoleService[] = "Pellix.DDE.Console";

namespace {

class ConsoleConnection : public wxConnection {
public:
    explicit ConsoleConnection(const ConsoleServer::Receiver& receiver) : receiver_(receiver) {}
    bool OnExec(const wxString&, const wxString& data) override {
        // Owns the UTF-8 bytes for the length of this call, so the receiver gets a pointer it must
        // not keep.
        const wxScopedCharBuffer text = data.utf8_str();
        Post_Program_Message("INFO: DDE server Execute ", text.data());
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
        Post_Program_Message("ERROR: DDE server failed to start ", kConsoleService, LKD_KIND_ERROR);
        return nullptr;
    }
    Post_Program_Message("INFO: DDE server started ", kConsoleService);
    Post_Program_Message("INFO: DDE server ", "uses DDE");
    return server;
}

ConsoleServer::~ConsoleServer() {
    for (const std::unique_ptr<wxConnection>& connection : connections_)
        if (connection->GetConnected())
            connection->Disconnect();
}

wxConnectionBase* ConsoleServer::OnAcceptConnection(const wxString& topic) {
    if (topic != "CommandLine") {
        Post_Program_Message("ERROR: DDE server ", "Unknown topic, connection refused", LKD_KIND_ERROR);
        return nullptr;
    }
    // Closed connections are freed here rather than in OnDisconnect, where the object would be
    // deleted while its own method runs.
    std::erase_if(connections_, [](const std::unique_ptr<wxConnection>& c) { return !c->GetConnected(); });
    connections_.push_back(std::make_unique<ConsoleConnection>(receiver_));
    return connections_.back().get();
}
