#include "shell/dde_server.h"

#include <unistd.h>

#include <cstdio>
#include <sys/socket.h>

#include <wx/datetime.h>

#include "lokadis/lokadis.h"
#include "platform/dde_path.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"

namespace {

char service_name[52];

void post(const char* text, const char* suffix, int kind = LKD_KIND_RUN) { Shell_Post(text, suffix, kind); }

}  // namespace

const char* DDE_ServiceName() { return service_name; }

std::string DDE_ServiceNameOf(unsigned handle) { return "Pellix.DDE.Scrivla-" + std::to_string(handle); }

void DDE_SetServiceName(unsigned handle) {
    std::snprintf(service_name, sizeof service_name, "%s", DDE_ServiceNameOf(handle).c_str());
}

MyServer* StartDDEServer() { return StartDDEServerAs(service_name); }

MyServer* StartDDEServerAs(const char* service, const char* topic) {
    MyServer* server = new MyServer(topic);
    const std::string path = DDE_ServicePath(service);
    if (path.empty() || !server->Create(wxString::FromUTF8(path.c_str()))) {
        post("ERROR: DDE server failed to start ", service, LKD_KIND_ERROR);
        delete server;
        return nullptr;
    }
    post("INFO: DDE server started ", service);
    post("INFO: DDE server ", "uses DDE");
    return server;
}

MyServer::~MyServer() {
    if (!connections_.empty()) {
        connections_.clear();
        post("INFO: DDE server ", "Disconnected client");
    }
}

bool MyServer::Create(const wxString& service_path) {
    if (!wxServer::Create(service_path)) return false;
    // The toolkit leaves room for five clients waiting to be taken. Starts
    // that come together (files opened at once from a file manager) would
    // be refused beyond those and try again, each against its own clock,
    // while this instance works through the others' lines; in the queue
    // each is taken in its turn. Listening again only widens the queue.
    if (m_server) listen(m_server->GetSocket(), SOMAXCONN);
    return true;
}

void MyServer::ServeWindow(LKDWindow window) {
    const std::string service = "Pellix.Window." + std::to_string(window);
    window_server_.reset(StartDDEServerAs(service.c_str(), "Pellix.SEVOK"));
}

void MyServer::StopServing() {
    serving_ = false;
    // Its socket's name goes now: a start that comes meanwhile finds no
    // server rather than one that refuses, and the next instance's server,
    // made under the same name, is not removed when this one goes.
    if (!m_filename.empty()) {
        unlink(m_filename.fn_str());
        m_filename.clear();
    }
    if (window_server_) window_server_->StopServing();
}

wxConnectionBase* MyServer::OnAcceptConnection(const wxString& topic) {
    post("INFO: DDE server OnAcceptConnection ", topic.utf8_str());
    if (!serving_) {
        post("INFO: DDE server ", "closing: connection refused");
        return nullptr;
    }
    if (topic != topic_) {
        post("ERROR: DDE server ", "Unknown topic, connection refused", LKD_KIND_ERROR);
        return nullptr;
    }
    std::erase_if(connections_, [](const std::unique_ptr<MyConnection>& c) { return !c->GetConnected(); });
    connections_.push_back(std::make_unique<MyConnection>(*this));
    post("INFO: DDE server ", "Connection accepted");
    return connections_.back().get();
}

bool MyConnection::OnExec(const wxString&, const wxString& data) {
    const wxScopedCharBuffer text = data.utf8_str();
    if (!server_.Serving()) {
        post("ERROR: DDE server closing, line not taken: ", text.data(), LKD_KIND_ERROR);
        return false;
    }
    post("INFO: DDE server Execute ", text.data());
    ReceiveCommandLine(text.data());
    return true;
}

bool DDE_RequestReply(const std::string& item, std::string* reply, int* size) {
    if (item == "bytes[3]") {
        *reply = "123";
        *size = 3;
        return true;
    }
    if (item.rfind("Date", 0) != 0) return false;
    const std::string rest = item.substr(4);
    const wxDateTime now = wxDateTime::Now();
    if (rest.empty()) {
        *reply = now.Format("%c").utf8_string();
        *size = -1;
        return true;
    }
    if (rest == "+len") {
        *reply = (now.FormatTime() + " " + now.FormatDate()).utf8_string();
        *size = static_cast<int>(reply->size()) + 1;
        return true;
    }
    return false;
}

const void* MyConnection::OnRequest(const wxString&, const wxString& item, size_t* size, wxIPCFormat) {
    std::string reply;
    int reply_size = 0;
    *size = 0;
    if (!DDE_RequestReply(item.utf8_string(), &reply, &reply_size)) {
        post("ERROR: DDE server Unknown requestOnExecute ", item.utf8_str());
        return nullptr;
    }
    reply_ = reply;
    // The toolkit's IPC measures a NUL-terminated text itself for size -1.
    *size = reply_size < 0 ? reply_.size() + 1 : static_cast<size_t>(reply_size);
    post("INFO: DDE server ", "OnRequest...");
    return reply_.c_str();
}

bool MyConnection::OnPoke(const wxString&, const wxString&, const void*, size_t, wxIPCFormat) {
    post("INFO: DDE server ", "OnPoke...");
    return false;
}

bool MyConnection::OnStartAdvise(const wxString&, const wxString& item) {
    post("INFO: DDE server OnStartAdvise ", item.utf8_str());
    advised_ = item;
    return true;
}

bool MyConnection::OnStopAdvise(const wxString&, const wxString& item) {
    post("INFO: DDE server OnStopAdvise ", item.utf8_str());
    advised_.clear();
    return true;
}

bool MyConnection::OnDisconnect() {
    post("INFO: DDE server ", "OnDisconnect()");
    return true;
}

bool MyConnection::DoAdvise(const wxString& item, const void* data, size_t size, wxIPCFormat format) {
    post("INFO: DDE server Advice ", item.utf8_str());
    return wxConnection::DoAdvise(item, data, size, format);
}
