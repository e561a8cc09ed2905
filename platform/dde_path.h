// Where a command service ("Pellix.DDE.Marlet", ...) listens: a Unix socket
// in the private runtime folder, so that a server and its clients agree on
// it and other users cannot reach it.
#pragma once

#include <string>

// The socket path of a service name; empty when the runtime folder is
// refused.
std::string DDE_ServicePath(const char* service);
