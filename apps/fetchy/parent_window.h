// The window that started Fetchy (-w) and the WM_COMMAND it is sent.
//
// A window handle is the owning process id shifted left by ten bits plus a
// window number, as the suite's window registry hands them out. A window
// takes commands through the wx IPC service "Pellix.Window.<handle>" (the
// Unix socket "<runtime>/dde/Pellix.Window.<handle>") on the topic
// "WM_COMMAND": each Execute carries one command id in decimal.
#pragma once

#include <cstdint>
#include <string>

namespace fetchy {

// Whether the handle's process runs and belongs to this user.
bool IsLiveWindow(std::uint32_t handle);

// The socket path of the window's command service; empty when the runtime
// folder is refused.
std::string WindowCommandService(std::uint32_t handle);

// Sends the command id; false when the window takes no commands. Call it
// on the GUI thread.
bool PostWindowCommand(std::uint32_t handle, int id);

}  // namespace fetchy
