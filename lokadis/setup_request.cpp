#include "lokadis/setup_request.h"

#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "platform/runtime_dir.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace lokadis {
namespace {

constexpr int kStepMs = 100;
constexpr std::size_t kRequestLimit = 4095;
// Without the program's boxes nobody can answer: the client gives up
// rather than block its caller for good.
constexpr auto kUnattendedReadyWait = std::chrono::seconds(30);
constexpr auto kUnattendedCompletionWait = std::chrono::minutes(10);
constexpr int kPaintBit = 0x20;

std::atomic<LKDSetupWaiting> waiting_callback{nullptr};
std::atomic<LKDSetupRetryCancel> retry_callback{nullptr};

class Socket {
public:
    Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

const char* paint_suffix(int mask) { return (mask & kPaintBit) ? "" : "-WM_PAINT"; }

// Connects to the server, asking the user to retry while its queue is
// full. False when it does not run, belongs to someone else, or the user
// cancels.
bool connect_to_server(const Socket& socket) {
    std::string error;
    std::string path = pellix::platform::runtime_path("setup", ".sock", &error);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path || socket.fd() < 0) {
        LKDLog("ERROR: no place for the setup socket: ", error.c_str());
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    auto give_up = std::chrono::steady_clock::now() + kUnattendedReadyWait;
    while (connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN && errno != EINPROGRESS) {
            LKDLog("ERROR: the setup program does not listen: ", path.c_str());
            return false;
        }
        LKDSetupRetryCancel retry = retry_callback.load();
        if (retry ? !retry("Download Server isn't ready...\nYou can retry or cancel operation ...",
                           "Pellix TeX Downloading problem")
                  : std::chrono::steady_clock::now() > give_up) {
            LKDLog("ERROR: Download Server isn't ready...", nullptr);
            return false;
        }
        usleep(kStepMs * 1000);
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
        LKDLog("ERROR: the setup socket belongs to another user: ", path.c_str());
        return false;
    }
    return true;
}

bool send_line(int fd, const std::string& line) {
    std::size_t sent = 0;
    while (sent < line.size()) {
        ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 1000) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// Reads the server's lines up to "DONE"; progress lines are posted.
void wait_for_completion(int fd, int mask) {
    auto deadline = std::chrono::steady_clock::now() + kUnattendedCompletionWait;
    std::string line;
    for (;;) {
        WaitEnd end = wait_readable(fd, mask, deadline);
        if (end != WaitEnd::kReady) {
            LKDLog(end == WaitEnd::kStopped ? "INFO: stopped waiting for the setup program"
                                            : "ERROR: the setup program did not finish in time",
                   nullptr);
            return;
        }
        char c;
        ssize_t n = recv(fd, &c, 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            LKDLog("ERROR: Server terminated prematurelly ...", nullptr);
            return;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "DONE")
            return;
        LKDLog("Setup: ", line.c_str());
        line.clear();
    }
}

}  // namespace

WaitEnd wait_readable(int fd, int mask, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, kStepMs);
        if (ready > 0)
            return WaitEnd::kReady;
        if (ready < 0 && errno != EINTR)
            return WaitEnd::kFailed;
        if (LKDSetupWaiting waiting = waiting_callback.load()) {
            if (!waiting(mask))
                return WaitEnd::kStopped;
        } else if (std::chrono::steady_clock::now() > deadline) {
            return WaitEnd::kTimedOut;
        }
    }
}

}  // namespace lokadis

using namespace lokadis;

extern "C" LKD_API void LKDSetSetupCallbacks(LKDSetupWaiting waiting, LKDSetupRetryCancel retry) {
    waiting_callback.store(waiting);
    retry_callback.store(retry);
}

extern "C" LKD_API int LoopForMultipleObjects(int count, const int* fds, int wake_mask) {
    LKDLog("INFO: LoopForMultipleObjects ... ", (wake_mask & kPaintBit) ? nullptr : "Work around WM_PAINT");
    if (count <= 0 || !fds)
        return -1;
    std::vector<pollfd> polled;
    for (int i = 0; i < count; ++i)
        polled.push_back({fds[i], POLLIN, 0});
    for (;;) {
        int ready = poll(polled.data(), polled.size(), kStepMs);
        if (ready < 0 && errno != EINTR)
            return -1;
        for (int i = 0; ready > 0 && i < count; ++i)
            if (polled[static_cast<std::size_t>(i)].revents)
                return i + 1;
        LKDSetupWaiting waiting = waiting_callback.load();
        if (waiting && !waiting(wake_mask))
            return 0;
    }
}

extern "C" LKD_API int SetupRequestSend(const char* command, int wake_mask) {
    if (!command || !*command || std::strlen(command) > kRequestLimit || std::strpbrk(command, "\r\n")) {
        LKDLog("ERROR: a setup request is one line of at most 4095 characters", nullptr);
        return 0;
    }
    Socket socket;
    if (!connect_to_server(socket))
        return 0;
    if (!send_line(socket.fd(), std::string(command) + "\n")) {
        LKDLog("ERROR: Server terminated prematurelly ...", nullptr);
        return 0;
    }
    std::string how = wake_mask ? std::string("Event+Process+MSG") + paint_suffix(wake_mask) : "Event+Process";
    LKDLog("INFO: Waiting server responce ... ", how.c_str());
    wait_for_completion(socket.fd(), wake_mask);
    return 1;
}
