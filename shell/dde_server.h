// The command server: other programs hand command lines to this instance
// over IPC on the topic "CommandLine" (Execute becomes the script event
// "CommandLine"), and may request the items "Date", "Date+len" and
// "bytes[3]". The service is a socket "<runtime folder>/dde/<service
// name>", private to the user.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/ipc.h>

#include "lokadis/lokadis.h"

class MyConnection;

class MyServer : public wxServer {
public:
    explicit MyServer(const char* topic = "CommandLine") : topic_(topic) {}
    ~MyServer() override;
    // Listens on the service's socket with room for a burst of clients.
    bool Create(const wxString& service_path) override;
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    // Also answers as the main window: its service "Pellix.Window.<handle>"
    // takes a line handed to the window with the atom "Pellix.SEVOK" (as
    // Refkeep hands a citation to the -w window it was given) like a
    // command line. Kept and ended with this server.
    void ServeWindow(LKDWindow window);

    // Takes no more connections or lines, from now to its end: the
    // instance is closing. (The server itself goes later: this may be
    // called while one of its connections runs a line.)
    void StopServing();
    bool Serving() const { return serving_; }

private:
    wxString topic_;  // the one topic taken
    bool serving_ = true;
    std::unique_ptr<MyServer> window_server_;
    // The connections made, the most recent last. A connection stays alive
    // after its client disconnects; it goes when a later one is accepted
    // or with the server.
    std::vector<std::unique_ptr<MyConnection>> connections_;
};

class MyConnection : public wxConnection {
public:
    explicit MyConnection(const MyServer& server) : server_(server) {}
    bool OnExec(const wxString& topic, const wxString& data) override;
    const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat format) override;
    bool OnPoke(const wxString& topic, const wxString& item, const void* data, size_t size,
                wxIPCFormat format) override;
    bool OnStartAdvise(const wxString& topic, const wxString& item) override;
    bool OnStopAdvise(const wxString& topic, const wxString& item) override;
    bool OnDisconnect() override;
    bool DoAdvise(const wxString& item, const void* data, size_t size, wxIPCFormat format) override;

private:
    const MyServer& server_;  // owns this connection
    wxString advised_;
    std::string reply_;  // the last Request answer, valid until the next
};

// The service name of this instance: "Pellix.DDE.Scrivla-" + the main
// window's handle in decimal (51 characters at most).
const char* DDE_ServiceName();
void DDE_SetServiceName(unsigned handle);
// The service of the Scrivla whose main window has that handle.
std::string DDE_ServiceNameOf(unsigned handle);

// Starts the server under DDE_ServiceName(); none when it cannot start.
MyServer* StartDDEServer();
// Starts a server under the given service name; none when it cannot start.
MyServer* StartDDEServerAs(const char* service, const char* topic = "CommandLine");

// The reply to a Request item: false for an item the server lacks. size
// is -1 for a NUL-terminated text, else the byte count.
bool DDE_RequestReply(const std::string& item, std::string* reply, int* size);
