// The hand-over between Guidara's instances: the running one answers on an
// IPC service named after the atom "Pellix.Help" (a socket in the "dde"
// folder of the user's private runtime folder); a second start executes
// its command line there and ends. An empty command shows the window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <wx/ipc.h>

namespace guidara {

class HelpService : public wxServer {
public:
    // Starts the service; nullptr when it cannot be started.
    static std::unique_ptr<HelpService> Start(std::function<void(const std::string& command)> execute);
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    explicit HelpService(std::function<void(const std::string&)> execute) : execute_(std::move(execute)) {}
    std::function<void(const std::string&)> execute_;
};

// Hands command to the running instance; false when it cannot be reached.
bool SendHelpCommand(const std::string& command);

}  // namespace guidara
