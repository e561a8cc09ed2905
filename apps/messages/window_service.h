// How another process reaches a window it found in the frame registry: the
// window answers on an IPC service named after its handle, a socket in the
// "dde" folder of the user's runtime folder, where no other user can
// connect. Commands go as Execute on the topic "Window"; questions as
// Request items.
#pragma once

#include "lokadis/lokadis.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <wx/ipc.h>

namespace messages {

// The socket path of a window's service; empty when the runtime folder is
// refused.
std::string window_service_path(LKDWindow window);

struct WindowHandlers {
    // Runs after the transaction has been answered, on the GUI thread, so a
    // command may close the window.
    std::function<void(const std::string& command)> execute;
    // The answer to a Request item; nullopt for an item the window lacks.
    std::function<std::optional<std::string>(const std::string& item)> request;
};

class WindowService : public wxServer {
public:
    // Starts the service of `window`; nullptr when it cannot be started.
    static std::unique_ptr<WindowService> Start(LKDWindow window, WindowHandlers handlers);
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    explicit WindowService(WindowHandlers handlers) : handlers_(std::move(handlers)) {}
    WindowHandlers handlers_;
};

// Executes a command in the window's process; false when it cannot be
// reached or refuses the command.
bool send_to_window(LKDWindow window, const std::string& command);

// Asks the window's process for an item; nullopt when it cannot be reached
// or has no such item.
std::optional<std::string> ask_window(LKDWindow window, const std::string& item);

}  // namespace messages
