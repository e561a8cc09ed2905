// A stand-in for the setup program in tests: it listens on "setup.sock"
// in the runtime folder, takes one request line per connection, records
// it, and answers as the test asks.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lokadis::testing {

class SetupStub {
public:
    enum class Answer {
        kDone,     // "DONE" after the work
        kHangUp,   // closes without "DONE"
        kSilent,   // never answers until the stub stops
    };
    // work runs for each request before the answer (may be empty).
    SetupStub(Answer answer, std::function<void(const std::string&)> work = {});
    ~SetupStub();
    SetupStub(const SetupStub&) = delete;
    SetupStub& operator=(const SetupStub&) = delete;

    bool listening() const { return listener_ >= 0; }
    std::vector<std::string> requests();

private:
    void serve();
    Answer answer_;
    std::function<void(const std::string&)> work_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace lokadis::testing
