/*
 * Passes a command line from a new start to the running instance over a wxWidgets IPC connection.
 * Both sides derive the same socket path and use the same topic. The receiver queues the command
 * for its event loop and answers at once.
 */
#include "apps/guidara/ui/instance_link.h"

#include "platform/runtime_dir.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>

namespace guidara {
namespace {

const char kAtom[] = "Pellix.Help";

// An empty result means that no folder is available, and both callers then give up. A folder that
// already exists is fine.
std::string service_path() {
    std::string folder = pellix::platform::runtime_dir();
    if (folder.empty())
        return {};
    folder += "/dde";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder + "/" + kAtom;
}

class HelpConnection : public wxConnection {
public:
    explicit HelpConnection(std::function<void(const std::string&)> execute) : execute_(std::move(execute)) {}
    bool OnExec(const wxString&, const wxString& data) override {
        // Later, so the command may show dialogs after the sender is answered.
        wxTheApp->CallAfter([execute = execute_, command = data.utf8_string()] { execute(command); });
        // True tells the sender that the command was accepted, not that it has run.
        return true;
    }

private:
    std::function<void(const std::string&)> execute_;
};

}  // namespace

std::unique_ptr<HelpService> HelpService::Start(std::function<void(const std::string&)> execute) {
    std::string path = service_path();
    if (path.empty())
        return nullptr;
    // A socket left by an instance that died would refuse the new service.
    unlink(path.c_str());
    std::unique_ptr<HelpService> service(new HelpService(std::move(execute)));
    if (!service->Create(path))
        return nullptr;
    return service;
}

wxConnectionBase* HelpService::OnAcceptConnection(const wxString& topic) {
    // A null result refuses a client that asks for another topic.
    return topic == kAtom ? new HelpConnection(execute_) : nullptr;
}

bool SendHelpCommand(const std::string& command) {
    std::string path = service_path();
    if (path.empty())
        return false;
    wxClient client;
    // As the service is a file path, wxWidgets uses a local socket and the host name has no
    // effect.
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", path, kAtom));
    return connection && connection->Execute(wxString::FromUTF8(command));
}

}  // namespace guidara
