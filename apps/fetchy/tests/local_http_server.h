// A small HTTP/1.0 server on 127.0.0.1 and a free port, for tests only. Each
// path is given its answer; the server can announce more bytes than it
// sends, send slowly, or redirect.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fetchy_test {

struct Answer {
    int status = 200;
    std::string body;
    // Bytes announced in Content-Length; -1: the body's size; -2: none.
    long long announced_length = -1;
    std::string location;  // a Location header when not empty
    std::vector<std::string> headers;  // further header lines, without line ends
    // The body goes out in pieces of this size with a pause after each.
    std::size_t piece = 0;
    std::chrono::milliseconds pause{0};
};

// The answers the tests use.
Answer Body(std::string body);
Answer Status(int status, std::string body);
Answer Redirect(std::string location);
Answer Unsized(std::string body);                         // no Content-Length
Answer Truncated(std::string body, long long announced);  // more announced than sent
Answer Slow(std::string body, std::size_t piece, std::chrono::milliseconds pause);

class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();

    void Serve(const std::string& path, Answer answer);
    std::string Url(const std::string& path) const;
    int port() const { return port_; }
    // The paths asked for, in order.
    std::vector<std::string> Requests();

private:
    void Run();
    void Handle(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens.
int ClosedPort();

}  // namespace fetchy_test
