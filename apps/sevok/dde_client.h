// The command client: a second start of a program that runs once per user
// (or per instance id) hands its command line to the running instance and
// ends. One conversation: connect to the instance's IPC service on the
// topic "CommandLine", Execute the line, disconnect. The service is the
// socket "<runtime folder>/dde/<service name>" that the running instance's
// command server listens on.
#pragma once

#include <chrono>
#include <functional>

#include <string>

#include <wx/ipc.h>

// The connection of one hand-over. It only logs what the toolkit does;
// the client that made it owns and deletes it.
class CmdConnection : public wxConnection {
public:
    const void* Request(const wxString& item, size_t* size = nullptr,
                        wxIPCFormat format = wxIPC_TEXT) override;
    bool OnAdvise(const wxString& topic, const wxString& item, const void* data, size_t size,
                  wxIPCFormat format) override;
    // Keeps the toolkit from deleting the connection behind its owner.
    bool OnDisconnect() override;

protected:
    bool DoExecute(const void* data, size_t size, wxIPCFormat format) override;
    bool DoPoke(const wxString& item, const void* data, size_t size, wxIPCFormat format) override;
};

class MyClient : public wxClient {
public:
    ~MyClient() override;
    // True when a connection was made; the client then holds it. A server
    // that is not there shows no toolkit message.
    bool Connect(const wxString& host, const wxString& service, const wxString& topic);
    wxConnectionBase* OnMakeConnection() override;
    CmdConnection* connection() const { return connection_; }

private:
    CmdConnection* connection_ = nullptr;
};

// The service that SendCommand connects to: "Pellix.SEVOK.DDE." and the
// instance id for the viewer, "Pellix.DDE.Marlet", "Pellix.DDE.Console".
void Set_Command_Service(const std::string& service);
const std::string& Command_Service();

// Hands `line` (UTF-8) to the running instance. True when a connection was
// made, whether or not the server took the line; false when no server
// answers under the service.
bool SendCommand(const char* line);

// The same for an instance that may still be starting: it holds its
// instance lock from its first moment but serves commands only at the end
// of its start. Waits for the service while `instance_running` says the
// instance is there, at most `patience`; false when it never answered or
// the instance went.
bool SendCommandWhenServed(const char* line, const std::function<bool()>& instance_running,
                           std::chrono::milliseconds patience);
