// The Internet session: libcurl set up once for the process, and one
// transfer handle that every download of the session reuses (a retry
// keeps its connection cache).
#pragma once

#include <memory>
#include <string>

typedef void CURL;

namespace fetchy {

class InternetSession {
public:
    // nullptr, with a readable reason in *error, when libcurl cannot start.
    static std::unique_ptr<InternetSession> Open(std::string* error);
    ~InternetSession();
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    // The transfer handle; one download at a time.
    CURL* handle() const { return handle_; }

private:
    explicit InternetSession(CURL* handle) : handle_(handle) {}
    CURL* handle_;
};

}  // namespace fetchy
