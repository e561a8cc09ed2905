/*
 * Answers HTTP requests on a background thread, one connection at a time, with the answer last
 * stored for the requested path, or with a 404. The constructor binds and listens before it starts
 * the thread, so a URL of the server can be used as soon as the object exists. The test's thread
 * and the server's thread share the answer map and the request log, both guarded by one mutex, and
 * an atomic stop flag. The functions at the end build answers from a plain body by changing the
 * fields that differ.
 */
#include "local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace fetchy_test {
namespace {

// Port 0 lets the kernel choose a free port, which getsockname then reads back for the caller. The
// socket is bound but not yet listening, and the caller owns the descriptor.
int BindLoopback(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind 127.0.0.1");
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    *port = ntohs(address.sin_port);
    return fd;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone away into an error return; otherwise SIGPIPE could end the whole test process.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
    listener_ = BindLoopback(&port_);
    listen(listener_, 16);
    thread_ = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer() {
    // The order matters: the flag is set first so that the loop ends once it wakes, and the
    // listener is closed only after the join, when the thread can no longer use the descriptor.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

void LocalHttpServer::Serve(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LocalHttpServer::Run() {
    while (!stopping_) {
        pollfd wait{listener_, POLLIN, 0};
        // The timeout brings the loop back to the stop flag every 50 ms even when no client
        // connects.
        if (poll(&wait, 1, 50) <= 0)
            continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Handle(connection);
        close(connection);
    }
}

void LocalHttpServer::Handle(int connection) {
    std::string request;
    char buffer[1024];
    // The request head may arrive in several pieces, so reading goes on until its blank line. A
    // client that closes earlier gets no answer and leaves no entry in the log.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // For "GET /f HTTP/1.0" the first blank is at 3, so the path starts at 4 and runs for 2
    // characters up to the blank at 6. A query string stays part of the path.
    const std::size_t path_start = request.find(' ') + 1;
    const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);

    Answer answer;
    {
        // The answer is copied under the lock and sent after its release, so a slow answer doesn't
        // block Serve or Requests. Paths without an answer are logged too.
        std::lock_guard lock(mutex_);
        requests_.push_back(path);
        auto found = answers_.find(path);
        if (found == answers_.end())
            answer.status = 404, answer.body = "no such file";
        else
            answer = found->second;
    }
    std::string head =
        "HTTP/1.0 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    if (answer.announced_length != -2)
        head += "Content-Length: " +
                std::to_string(answer.announced_length >= 0
                                   ? answer.announced_length
                                   : static_cast<long long>(answer.body.size())) +
                "\r\n";
    if (!answer.location.empty())
        head += "Location: " + answer.location + "\r\n";
    for (const std::string& header : answer.headers)
        head += header + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!SendAll(connection, head.data(), head.size()))
        return;
    // A piece of 0 becomes a step larger than the body, so everything goes out in one send and the
    // step is never 0. With a piece of 4, a body of 10 bytes goes out as 4, 4 and 2.
    const std::size_t piece = answer.piece ? answer.piece : answer.body.size() + 1;
    for (std::size_t at = 0; at < answer.body.size() && !stopping_; at += piece) {
        if (!SendAll(connection, answer.body.data() + at, std::min(piece, answer.body.size() - at)))
            return;
        std::this_thread::sleep_for(answer.pause);
    }
}

Answer Body(std::string body) {
    Answer answer;
    answer.body = std::move(body);
    return answer;
}

Answer Status(int status, std::string body) {
    Answer answer = Body(std::move(body));
    answer.status = status;
    return answer;
}

Answer Redirect(std::string location) {
    Answer answer = Status(302, "");
    answer.location = std::move(location);
    return answer;
}

Answer Unsized(std::string body) {
    Answer answer = Body(std::move(body));
    answer.announced_length = -2;
    return answer;
}

Answer Truncated(std::string body, long long announced) {
    Answer answer = Body(std::move(body));
    answer.announced_length = announced;
    return answer;
}

Answer Slow(std::string body, std::size_t piece, std::chrono::milliseconds pause) {
    Answer answer = Body(std::move(body));
    answer.piece = piece;
    answer.pause = pause;
    return answer;
}

int ClosedPort() {
    int port = 0;
    const int fd = BindLoopback(&port);
    close(fd);  // bound but never listening: connections are refused
    return port;
}

}  // namespace fetchy_test
