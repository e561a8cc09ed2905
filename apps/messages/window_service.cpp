/*
 * Carries commands and questions from one process to a window in another over wxWidgets IPC on a
 * local socket. Both sides derive the socket path from the window handle, so the handle alone is
 * enough to connect. The serving side makes a WindowConnection for each client it accepts on the
 * topic, with its own copy of the handlers; the calling side opens a new connection for each
 * command or question and disconnects afterwards.
 */
#include "apps/messages/window_service.h"

#include "platform/runtime_dir.h"

#include <cerrno>
#include <sys/stat.h>
#include <wx/app.h>

namespace messages {
namespace {

const char kTopic[] = "Window";

class WindowConnection : public wxConnection {
public:
    explicit WindowConnection(WindowHandlers handlers) : handlers_(std::move(handlers)) {}

    // The queued lambda holds copies of the handler and the command, since the connection may be
    // gone by the time it runs.
    bool OnExec(const wxString&, const wxString& data) override {
        if (!handlers_.execute)
            return false;
        // Later, so the command may end the window that serves this call.
        wxTheApp->CallAfter([execute = handlers_.execute, command = data.utf8_string()] { execute(command); });
        return true;
    }

    const void* OnRequest(const wxString&, const wxString& item, size_t* size, wxIPCFormat) override {
        std::optional<std::string> answer =
            handlers_.request ? handlers_.request(item.utf8_string()) : std::nullopt;
        if (!answer) {
            *size = 0;
            return nullptr;
        }
        // The size counts the terminating null, so an empty answer goes out as 1 byte and stays
        // distinct from the null pointer of an unknown item.
        answer_ = std::move(*answer);
        *size = answer_.size() + 1;
        return answer_.c_str();
    }

private:
    WindowHandlers handlers_;
    std::string answer_;   // the buffer of the last answer, kept until the next
};

// The connection to a window's service on the topic, or nullptr.
std::unique_ptr<wxConnectionBase> connect(LKDWindow window) {
    std::string path = window_service_path(window);
    if (path.empty())
        return nullptr;
    wxClient client;
    return std::unique_ptr<wxConnectionBase>(client.MakeConnection("localhost", path, kTopic));
}

}  // namespace

std::string window_service_path(LKDWindow window) {
    std::string folder = pellix::platform::runtime_dir();
    if (folder.empty())
        return {};
    folder += "/dde";
    // Inside the private runtime folder nobody else can have made it.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder + "/Pellix.Window." + std::to_string(window);
}

std::unique_ptr<WindowService> WindowService::Start(LKDWindow window, WindowHandlers handlers) {
    std::string path = window_service_path(window);
    if (path.empty())
        return nullptr;
    std::unique_ptr<WindowService> service(new WindowService(std::move(handlers)));
    if (!service->Create(path))
        return nullptr;
    return service;
}

wxConnectionBase* WindowService::OnAcceptConnection(const wxString& topic) {
    return topic == kTopic ? new WindowConnection(handlers_) : nullptr;
}

bool send_to_window(LKDWindow window, const std::string& command) {
    std::unique_ptr<wxConnectionBase> connection = connect(window);
    if (!connection)
        return false;
    // True means the command was accepted, not that it has run: OnExec only queues it.
    bool done = connection->Execute(wxString::FromUTF8(command));
    connection->Disconnect();
    return done;
}

std::optional<std::string> ask_window(LKDWindow window, const std::string& item) {
    std::unique_ptr<wxConnectionBase> connection = connect(window);
    if (!connection)
        return std::nullopt;
    size_t size = 0;
    const void* data = connection->Request(item, &size, wxIPC_TEXT);
    std::optional<std::string> answer;
    // Copied before disconnecting, as the buffer belongs to the connection. strnlen drops the null
    // that was sent along: "abc" arrives as 4 bytes and gives 3 characters.
    if (data)
        answer.emplace(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
    connection->Disconnect();
    return answer;
}

}  // namespace messages
