/*
 * Carries setup requests over a Unix stream socket, for the client and for the listening side. A
 * client request is checked, connected, sent as one line and followed until the answer ends, with
 * a new connection after a busy answer. The process has one Listener, whose mutex guards opening,
 * closing and reading its descriptor. The two callbacks decide how waits end: with them the
 * program or its user chooses, without them fixed deadlines apply.
 */
#include "lokadis/setup_request.h"

#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/setup_client.h"
#include "platform/runtime_dir.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace lokadis {
namespace {

constexpr int kStepMs = 100;
constexpr std::size_t kSetupRequestLimit = 4095;

// Each use loads the pointer once into a local, so the function tested is the one called even if
// another thread replaces it meanwhile.
std::atomic<LKDSetupWaiting> waiting_callback{nullptr};
std::atomic<LKDSetupRetryCancel> retry_callback{nullptr};

class Socket {
public:
    // Non-blocking, so that a full queue or a silent server returns control to the loops that call
    // the callbacks. When creation fails fd_ is negative, which connect_to_server checks.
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

// The socket's address in the runtime folder; false (posted) when the
// folder cannot be had or the path does not fit.
bool socket_address(sockaddr_un& address, std::string& path) {
    std::string error;
    path = pellix::platform::runtime_path("setup", ".sock", &error);
    address = {};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // NUL.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        LKDLog("ERROR: no place for the setup socket: ", error.empty() ? path.c_str() : error.c_str());
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The server's end, while this process is the setup program.
struct Listener {
    std::mutex mutex;
    int fd = -1;
    std::string path;
};

Listener& listener() {
    // Deliberately never deleted, so the listener stays usable while static objects are destroyed
    // at exit.
    static Listener* const the_listener = new Listener;
    return *the_listener;
}

enum class Connected { kYes, kNoServer, kFailed };

// Connects to the server, asking the user to retry while its queue is
// full. kNoServer when it does not run; kFailed when it belongs to someone
// else or the user cancels.
Connected connect_to_server(const Socket& socket) {
    sockaddr_un address;
    std::string path;
    if (!socket_address(address, path) || socket.fd() < 0)
        return Connected::kFailed;
    auto give_up = std::chrono::steady_clock::now() + kUnattendedReadyWait;
    while (connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // A full queue gives EAGAIN on a non-blocking Unix socket and is worth another try. Other
        // errors, such as a missing socket file or one nobody listens on, count as no server.
        if (errno != EAGAIN && errno != EINPROGRESS) {
            LKDLog("INFO: the setup program does not listen: ", path.c_str());
            return Connected::kNoServer;
        }
        if (!retry_while_busy(give_up))
            return Connected::kFailed;
        usleep(kStepMs * 1000);
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel reports the peer's user id, and it is compared before any part of the request is
    // sent.
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
        LKDLog("ERROR: the setup socket belongs to another user: ", path.c_str());
        return Connected::kFailed;
    }
    return Connected::kYes;
}

bool send_line(int fd, const std::string& line) {
    std::size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
        // process.
        ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The buffer is full or the call was interrupted: wait up to a second for room, then go on
        // from the bytes already sent.
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 1000) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// Listens on the socket unless another server answers on it; a socket
// file that nobody answers on is left over and replaced.
int listen_on_socket(std::string& path) {
    sockaddr_un address;
    if (!socket_address(address, path))
        return -1;
    Socket probe;
    // EAGAIN means a live server with a full queue, so its socket file must not be replaced.
    if (connect(probe.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN) {
        LKDLog("ERROR: another setup program serves the requests already: ", path.c_str());
        return -1;
    }
    struct stat st;
    // Only a socket of this user is removed. lstat does not follow a link, so a link or a plain
    // file stays and makes bind fail.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid())
        unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        LKDLog("ERROR: can't listen for setup requests: ", std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

enum class Completion { kEnded, kBusy };

// Reads the server's lines up to "DONE"; progress lines are posted. kBusy
// when the server answers that it serves another request.
Completion wait_for_completion(int fd, int mask) {
    // One deadline covers the whole answer; progress lines do not extend it.
    auto deadline = std::chrono::steady_clock::now() + kUnattendedCompletionWait;
    std::string line;
    bool first = true;
    for (;;) {
        WaitEnd end = wait_readable(fd, mask, deadline);
        if (end != WaitEnd::kReady) {
            LKDLog(end == WaitEnd::kStopped ? "INFO: stopped waiting for the setup program"
                                            : "ERROR: the setup program did not finish in time",
                   nullptr);
            return Completion::kEnded;
        }
        char c;
        // Reading single bytes keeps the line handling simple, as nothing beyond the current line
        // has to be stored.
        ssize_t n = recv(fd, &c, 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            LKDLog("ERROR: Server terminated prematurelly ...", nullptr);
            return Completion::kEnded;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "DONE")
            return Completion::kEnded;
        // "BUSY" counts only as the first line; later it is an ordinary progress text.
        if (first && line == kBusyAnswer)
            return Completion::kBusy;
        first = false;
        LKDLog("Setup: ", line.c_str());
        line.clear();
    }
}

}  // namespace

bool retry_while_busy(std::chrono::steady_clock::time_point give_up) {
    LKDSetupRetryCancel retry = retry_callback.load();
    // With a callback its answer alone decides and give_up is ignored; without one, tries go on
    // until give_up has passed.
    if (retry ? !retry("Download Server isn't ready...\nYou can retry or cancel operation ...",
                       "Pellix TeX Downloading problem")
              : std::chrono::steady_clock::now() > give_up) {
        LKDLog("ERROR: Download Server isn't ready...", nullptr);
        return false;
    }
    return true;
}

WaitEnd wait_readable(int fd, int mask, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, kStepMs);
        // A hang-up or socket error also ends the wait as ready, and the caller's recv then finds
        // out which it is.
        if (ready > 0)
            return WaitEnd::kReady;
        if (ready < 0 && errno != EINTR)
            return WaitEnd::kFailed;
        // While a callback is installed the deadline is not looked at, so only the callback can
        // end a wait on a silent descriptor.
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

// Returns the 1-based place of the first ready descriptor, 0 when the callback stops the wait, or
// -1 for bad arguments or a poll failure. Without a callback there is no time limit.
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
        // Any event counts, errors and hang-ups included. With fds {7, 9} and only 9 ready, the
        // result is 2.
        for (int i = 0; ready > 0 && i < count; ++i)
            if (polled[static_cast<std::size_t>(i)].revents)
                return i + 1;
        LKDSetupWaiting waiting = waiting_callback.load();
        if (waiting && !waiting(wake_mask))
            return 0;
    }
}

namespace lokadis {

SendOutcome send_setup_request(const char* command, int wake_mask) {
    // A line break inside the command would split it into two requests, as the newline added below
    // marks its end.
    if (!command || !*command || std::strlen(command) > kSetupRequestLimit || std::strpbrk(command, "\r\n")) {
        LKDLog("ERROR: a setup request is one line of at most 4095 characters", nullptr);
        return SendOutcome::kFailed;
    }
    if (!SetupRequestOpen(0))
        return SendOutcome::kFailed;
    // Set once before the loop, so all busy answers share one limit; connect_to_server starts its
    // own for each connection.
    auto give_up = std::chrono::steady_clock::now() + kUnattendedReadyWait;
    for (;;) {
        // Every round needs a new socket because a busy server closes the connection; the old one
        // is closed at the end of the round.
        Socket socket;
        switch (connect_to_server(socket)) {
        case Connected::kYes:
            // Leaves the switch, not the loop, and goes on to send.
            break;
        case Connected::kNoServer:
            return SendOutcome::kNoServer;
        case Connected::kFailed:
            return SendOutcome::kFailed;
        }
        // A busy server answers and closes without reading the request,
        // so its answer is read even when the request could not be sent.
        bool sent = send_line(socket.fd(), std::string(command) + "\n");
        std::string how = wake_mask ? std::string("Event+Process+MSG") + paint_suffix(wake_mask) : "Event+Process";
        if (sent)
            LKDLog("INFO: Waiting server responce ... ", how.c_str());
        // kEnded also covers a stopped, timed-out or broken wait, so handed over means the request
        // was sent, not that it succeeded.
        if (wait_for_completion(socket.fd(), wake_mask) == Completion::kEnded)
            return sent ? SendOutcome::kHandedOver : SendOutcome::kFailed;
        if (!retry_while_busy(give_up))
            return SendOutcome::kFailed;
        usleep(kStepMs * 1000);
    }
}

void keep_waiting(int mask) {
    if (LKDSetupWaiting waiting = waiting_callback.load())
        waiting(mask);
}

int setup_request_listener() {
    Listener& l = listener();
    std::lock_guard guard(l.mutex);
    return l.fd;
}

}  // namespace lokadis

extern "C" LKD_API int SetupRequestSend(const char* command, int wake_mask) {
    return send_setup_request(command, wake_mask) == SendOutcome::kHandedOver ? 1 : 0;
}

extern "C" LKD_API int SetupRequestOpen(int server) {
    if (!server) {
        sockaddr_un address;
        std::string path;
        return socket_address(address, path) ? 1 : 0;
    }
    Listener& l = listener();
    std::lock_guard guard(l.mutex);
    // A second open keeps the existing listener. After a failure fd is still -1, so a later call
    // can try again.
    if (l.fd < 0)
        l.fd = listen_on_socket(l.path);
    return l.fd >= 0 ? 1 : 0;
}

extern "C" LKD_API void SetupRequestClose(void) {
    Listener& l = listener();
    std::lock_guard guard(l.mutex);
    if (l.fd < 0)
        return;
    close(l.fd);
    // The file is removed under the same lock, so an open in another thread cannot have its new
    // socket file deleted.
    unlink(l.path.c_str());
    l.fd = -1;
}
