// How Refkeep windows are reached by other processes. A window that the
// frame registry knows answers on an IPC service named after its handle
// ("<runtime>/dde/Pellix.Window.<handle>"); a message of the old window
// protocol arrives as Execute on a topic named after its first atom:
// "Pellix.Refkeep" hands a command line to Refkeep, "Pellix.SEVOK" a
// citation to an editor. DDE services live beside them as
// "<runtime>/dde/<service>".
#pragma once

#include <wx/ipc.h>

#include <functional>
#include <memory>
#include <string>

#include "lokadis/lokadis.h"

constexpr char kRefkeepAtom[] = "Pellix.Refkeep";
constexpr char kCitationAtom[] = "Pellix.SEVOK";

// The socket path of a DDE service, or of a window's service; empty when
// the runtime folder is refused.
std::string DdeServicePath(const std::string& service);
std::string WindowServicePath(LKDWindow window);

// The service of Refkeep's own window: a command handed over runs in
// `apply` on the GUI thread after the sender has been answered.
class HandOverService : public wxServer {
public:
    static std::unique_ptr<HandOverService> Start(LKDWindow window,
                                                  std::function<void(const std::string&)> apply);
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    explicit HandOverService(std::function<void(const std::string&)> apply) : apply_(std::move(apply)) {}
    std::function<void(const std::string&)> apply_;
};

// Sends `text` to a window as the message of the given atom; false when
// the window cannot be reached or refuses it.
bool SendToWindow(LKDWindow window, const char* atom, const std::string& text);

// Sends `command` to a DDE service on `topic`. Returns 0 sent, 1 the
// service folder cannot be used, 2 no server, 3 the server refused it.
int DDE_Execute(const std::string& service, const std::string& topic, const std::string& command);

// The citation of an entry for the editor's prolog: "-s (key) ...InsCite".
std::string CitationText(const std::string& key);
