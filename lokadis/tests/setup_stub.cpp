/*
 * Serves a Unix stream socket from one background thread, one connection at a time. The
 * constructor starts serve() only once the socket and the stop pipe are ready; otherwise
 * listening() is false. The destructor wakes the thread through the pipe and joins it before
 * closing the descriptors. The recorded requests pass between threads under mutex_.
 */
#include "setup_stub.h"

#include "platform/runtime_dir.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lokadis::testing {

SetupStub::SetupStub(Answer answer, std::function<void(const std::string&)> work)
    : answer_(answer), work_(std::move(work)) {
    std::string path = pellix::platform::runtime_path("setup", ".sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    unlink(path.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
        pipe(stop_) != 0) {
        close(listener_);
        listener_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

SetupStub::~SetupStub() {
    // The byte is never read, so the pipe stays readable and ends whichever poll the thread is in
    // or reaches next.
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0)
            close(fd);
    unlink(pellix::platform::runtime_path("setup", ".sock").c_str());
}

std::vector<std::string> SetupStub::requests() {
    std::lock_guard guard(mutex_);
    return requests_;
}

void SetupStub::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) <= 0 || fds[1].revents)
            return;
        int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string line;
        char c;
        // End of input closes the line as a newline does, so a client that sends nothing is
        // recorded as an empty request.
        while (read(client, &c, 1) == 1 && c != '\n')
            line += c;
        {
            // The lock is released before work_ runs, so work_ may call requests() without a
            // deadlock.
            std::lock_guard guard(mutex_);
            requests_.push_back(line);
        }
        if (work_)
            work_(line);
        if (answer_ == Answer::kDone) {
            const char reply[] = "fetching\nDONE\n";
            (void)!write(client, reply, sizeof reply - 1);
        } else if (answer_ == Answer::kSilent) {
            pollfd stop{stop_[0], POLLIN, 0};
            poll(&stop, 1, -1);
            close(client);
            return;
        }
        close(client);
    }
}

}  // namespace lokadis::testing
