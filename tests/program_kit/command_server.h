// Conversations with a running program's command server, as another
// program of the suite holds them.
#pragma once

#include <memory>
#include <string>

#include <wx/ipc.h>

namespace pellix::testing {

// A conversation on `topic` with the server of `service`; null when no
// server answers.
std::unique_ptr<wxConnectionBase> Connect_Command_Server(const std::string& service,
                                                         const char* topic = "CommandLine");

// Hands `text` to the service's "CommandLine" topic; false when no server
// took it.
bool Execute_Command(const std::string& service, const char* text);

}  // namespace pellix::testing
