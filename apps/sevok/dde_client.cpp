#include "apps/sevok/dde_client.h"

#include <cstdio>
#include <sys/un.h>

#include <thread>

#include <wx/log.h>

#include "lokadis/lokadis.h"
#include "platform/dde_path.h"

namespace {

constexpr char kTopic[] = "CommandLine";
constexpr char kHost[] = "localhost";

std::string& service_name()
{
    static std::string name;
    return name;
}

void log_client(const char* text, int kind = LKD_KIND_RUN)
{
    LKDMessage("INFO: DDE client ", text, kind);
}

// The line as the toolkit's text; bytes that are not UTF-8 are taken one
// by one rather than lost.
wxString toolkit_text(const char* line)
{
    wxString text = wxString::FromUTF8(line);
    if (text.empty() && *line)
        text = wxString(line, wxConvISO8859_1);
    return text;
}

}  // namespace

void Set_Command_Service(const std::string& service) { service_name() = service; }

const std::string& Command_Service() { return service_name(); }

const void* CmdConnection::Request(const wxString& item, size_t* size, wxIPCFormat format)
{
    const void* data = wxConnection::Request(item, size, format);
    log_client("Request...");
    return data;
}

bool CmdConnection::OnAdvise(const wxString&, const wxString&, const void*, size_t, wxIPCFormat)
{
    log_client("OnAdvise...");
    return true;
}

bool CmdConnection::OnDisconnect()
{
    log_client("OnDisconnect()");
    return true;
}

bool CmdConnection::DoExecute(const void* data, size_t size, wxIPCFormat format)
{
    log_client("Execute...");
    bool done = wxConnection::DoExecute(data, size, format);
    if (!done)
        LKDMessage("ERROR: DDE client ", "Execute failed!", LKD_KIND_ERROR);
    return done;
}

bool CmdConnection::DoPoke(const wxString& item, const void* data, size_t size, wxIPCFormat format)
{
    log_client("Poke...");
    return wxConnection::DoPoke(item, data, size, format);
}

MyClient::~MyClient()
{
    if (!connection_)
        return;
    connection_->Disconnect();
    delete connection_;
    connection_ = nullptr;
    log_client("disconnected from server");
}

wxConnectionBase* MyClient::OnMakeConnection() { return new CmdConnection; }

bool MyClient::Connect(const wxString& host, const wxString& service, const wxString& topic)
{
    // A missing server is the normal case of a first start elsewhere: no
    // toolkit box or log line for it.
    wxLogNull quiet;
    const std::string path = DDE_ServicePath(service.utf8_str());
    // The toolkit cuts a path longer than a socket address holds, and the
    // cut path may be another instance's service.
    if (!path.empty() && path.size() < sizeof(sockaddr_un::sun_path))
        connection_ = static_cast<CmdConnection*>(MakeConnection(host, wxString::FromUTF8(path), topic));
    return connection_ != nullptr;
}

namespace {

// One attempt to hand `line` over; a quiet one logs only a connection
// that was made.
bool hand_over(const char* line, bool quiet)
{
    const wxString host(kHost), topic(kTopic);
    const wxString service = wxString::FromUTF8(service_name());
    MyClient client;
    if (!quiet) {
        LKDMessage("INFO: SendCommand ", line, LKD_KIND_RUN);
        log_client("is connecting...");
    }
    const bool connected = client.Connect(host, service, topic);
    if (quiet && !connected)
        return false;
    if (quiet)
        LKDMessage("INFO: SendCommand ", line, LKD_KIND_RUN);
    char text[600];
    std::snprintf(text, sizeof text, "Client host=\"%s\" port=\"%.400s\" topic=\"%s\" %s", kHost,
                  service_name().c_str(), kTopic, connected ? "connected" : "failed to connect");
    LKDMessage("INFO: Connection ", text, LKD_KIND_RUN);
    if (connected)
        client.connection()->Execute(toolkit_text(line));
    return connected;
}

}  // namespace

bool SendCommand(const char* line) { return hand_over(line, false); }

bool SendCommandWhenServed(const char* line, const std::function<bool()>& instance_running,
                           std::chrono::milliseconds patience)
{
    // Quiet attempts until the server answers (it takes one connection at
    // a time, and none before it is up); the last one is logged. An
    // instance that is gone takes no line.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!instance_running())
            return false;
        if (hand_over(line, true))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return SendCommand(line);
}
