/*
 * Passes text between processes over wxWidgets IPC, using Unix sockets in one folder under the
 * runtime directory. Sender and receiver build the socket path with the same functions, so a
 * window can be found from its handle alone. On the receiving side the server checks the topic and
 * makes a connection holding a copy of the callback, which queues the command for the event loop.
 * On the sending side a connection is opened, used for one Execute and closed. A refused folder
 * travels as an empty path and ends as a null pointer, false or an error code.
 */
#include "apps/refkeep/hand_over.h"

#include <sys/stat.h>
#include <wx/app.h>

#include <cerrno>

#include "apps/refkeep/report_message.h"
#include "platform/runtime_dir.h"

namespace {

// Makes the folder on first use, for senders as well as receivers; one left by an earlier run
// (EEXIST) counts as success.
std::string dde_folder()
{
    std::string folder = pellix::platform::runtime_dir();
    if (folder.empty()) return {};
    folder += "/dde";
    // Inside the private runtime folder nobody else can have made it.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

class HandOverConnection : public wxConnection {
public:
    explicit HandOverConnection(std::function<void(const std::string&)> apply) : apply_(std::move(apply)) {}
    // The queued call owns copies of the callback and the text, so it does not depend on this
    // connection still existing when it runs.
    bool OnExec(const wxString&, const wxString& data) override
    {
        // Later, so that the command may open dialogs after the sender has
        // its answer and has ended. The whole command is taken: cutting it
        // would drop the files named at its end, which would then close.
        wxTheApp->CallAfter([apply = apply_, command = data.utf8_string()] { apply(command); });
        return true;
    }

private:
    std::function<void(const std::string&)> apply_;
};

std::unique_ptr<wxConnectionBase> connect(const std::string& path, const std::string& topic)
{
    if (path.empty()) return nullptr;
    wxClient client;
    // wxWidgets takes a service name that is not a number as a Unix socket file, so the path picks
    // the server, not the host name.
    return std::unique_ptr<wxConnectionBase>(client.MakeConnection("localhost", path, topic));
}

}  // namespace

std::string DdeServicePath(const std::string& service)
{
    std::string folder = dde_folder();
    // A service name is one file name in the folder, never a path.
    if (folder.empty() || service.empty() || service.find('/') != std::string::npos) return {};
    return folder + "/" + service;
}

std::string WindowServicePath(LKDWindow window)
{
    std::string folder = dde_folder();
    // The handle prints as a number, so no check for '/' is needed: window 42 gives
    // "<runtime>/dde/Pellix.Window.42".
    return folder.empty() ? folder : folder + "/Pellix.Window." + std::to_string(window);
}

std::unique_ptr<HandOverService> HandOverService::Start(LKDWindow window,
                                                        std::function<void(const std::string&)> apply)
{
    std::string path = WindowServicePath(window);
    if (path.empty()) return nullptr;
    std::unique_ptr<HandOverService> service(new HandOverService(std::move(apply)));
    // When the socket cannot be set up, the service is destroyed here and the caller gets null.
    if (!service->Create(path)) return nullptr;
    return service;
}

wxConnectionBase* HandOverService::OnAcceptConnection(const wxString& topic)
{
    // Null refuses the connection, so text sent here under kCitationAtom already fails in the
    // sender's connect().
    return topic == kRefkeepAtom ? new HandOverConnection(apply_) : nullptr;
}

bool SendToWindow(LKDWindow window, const char* atom, const std::string& text)
{
    auto connection = connect(WindowServicePath(window), atom);
    if (!connection) return false;
    bool done = connection->Execute(wxString::FromUTF8(text));
    connection->Disconnect();
    return done;
}

int DDE_Execute(const std::string& service, const std::string& topic, const std::string& command)
{
    ReportMessage("INFO: DDE_Execute, Server = ", service.c_str());
    ReportMessage("INFO: DDE_Execute, Topic = ", topic.c_str());
    int result = 0;
    std::string path = DdeServicePath(service);
    // Tested apart from connect(), which gives null for an empty path too, so that 1 stays
    // distinct from 2. A service name such as "a/b" also ends here.
    if (path.empty()) {
        ReportMessage("ERROR: Can't initialize DDE", nullptr);
        result = 1;
    } else if (auto connection = connect(path, topic); !connection) {
        ReportMessage("WARNING: ", "No connection, then no Server launched (?)");
        result = 2;
    } else {
        ReportMessage("INFO: DDE_Execute, Command = ", command.c_str());
        if (!connection->Execute(wxString::FromUTF8(command))) {
            ReportMessage("ERROR: Unable to establish DDE connection for: ", service.c_str());
            result = 3;
        }
        ReportMessage("INFO: DDE_Execute, ", "disconecting...");
        connection->Disconnect();
    }
    ReportMessage("INFO: DDE_Execute, ", "End.");
    return result;
}

std::string CitationText(const std::string& key) { return "-s (" + key + ") ...InsCite"; }
