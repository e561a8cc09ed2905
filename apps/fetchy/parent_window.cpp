/*
 * Takes the process id out of a window handle to test for a live owner, and delivers a command
 * over a connection opened for that one call.
 */
#include "apps/fetchy/parent_window.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/ipc.h>

#include "platform/runtime_dir.h"

namespace fetchy {
namespace {

constexpr int kWindowNumberBits = 10;
constexpr const char* kCommandTopic = "WM_COMMAND";

}  // namespace

bool IsLiveWindow(std::uint32_t handle) {
    const pid_t pid = static_cast<pid_t>(handle >> kWindowNumberBits);
    // Handles below 1024 give process id 0, which kill would take as the caller's own process
    // group. Signal 0 sends nothing and only tests.
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    // The owner is checked as well, since root may signal processes of other users.
    struct stat status;
    const std::string proc = "/proc/" + std::to_string(pid);
    return stat(proc.c_str(), &status) == 0 && status.st_uid == getuid();
}

std::string WindowCommandService(std::uint32_t handle) {
    const std::string runtime = pellix::platform::runtime_dir();
    if (runtime.empty())
        return {};
    return runtime + "/dde/Pellix.Window." + std::to_string(handle);
}

bool PostWindowCommand(std::uint32_t handle, int id) {
    const std::string service = WindowCommandService(handle);
    if (service.empty())
        return false;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", wxString::FromUTF8(service), kCommandTopic));
    if (!connection)
        return false;
    const bool sent = connection->Execute(wxString::Format("%d", id));
    connection->Disconnect();
    return sent;
}

}  // namespace fetchy
