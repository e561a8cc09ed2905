// The console's command server: other programs (and a second start of the
// console) hand it command lines over IPC on the topic "CommandLine"; each
// Execute is queued on the console. The service is the socket
// "<runtime folder>/dde/Pellix.DDE.Console", private to the user.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/ipc.h>

extern const char kConsoleService[];  // "Pellix.DDE.Console"

class ConsoleServer : public wxServer {
public:
    using Receiver = std::function<void(const char* text)>;
    // Starts the server and reports it; nullptr when it cannot start (the
    // console then runs without one).
    static std::unique_ptr<ConsoleServer> Start(Receiver receiver);
    ~ConsoleServer() override;
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    explicit ConsoleServer(Receiver receiver) : receiver_(std::move(receiver)) {}
    Receiver receiver_;
    std::vector<std::unique_ptr<wxConnection>> connections_;
};
