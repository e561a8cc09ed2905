// setup: the installation's setup program as far as the suite asks it to
// work. It installs packages of the network index from the configured
// mirror ([Setup] Mirror=, a URL or a folder) into the user's TeX tree
// (TEXMFHOME), either for the one request on its command line (as Lokadis
// starts it when no setup program runs) or for every request that comes
// over the runtime folder's setup socket while it serves.
#include "lokadis/lokadis.h"
#include "lokadis/setup_client.h"
#include "lokadis/setup_request.h"
#include "platform/command_line.h"
#include "tools/setup/package_install.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using pellix::setup::Report;

const char kUsage[] =
    "usage: setup [-w WINDOW] -d INDEX+PACKAGE   installs one package and ends\n"
    "       setup --serve                        serves the setup requests until it is stopped\n";

constexpr std::size_t kRequestLimit = 4095;

// The request of a command line: "-w N" (or "-wN") and "-d REQUEST".
bool ParseArguments(const std::vector<std::string>& args, std::string* request) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-d" && i + 1 < args.size())
            *request = args[++i];
        else if (args[i] == "-w" && i + 1 < args.size())
            ++i;
        else if (args[i].rfind("-w", 0) != 0)
            return false;
    }
    return !request->empty();
}

std::string UserTree() {
    const char* tree = LKDFind("?<$TEXMFHOME>");
    if (tree && tree[0] == '/')
        return tree;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/texmf";
}

bool Install(const std::string& request_text, const Report& report) {
    auto request = pellix::setup::ParsePackageRequest(request_text);
    if (!request) {
        report("ERROR: not a package request (INDEX+PACKAGE): " + request_text, true);
        return false;
    }
    const char* location = LKDValue("Setup", "Mirror");
    std::string error;
    auto mirror = pellix::setup::Mirror::Open(location ? location : "", &error);
    if (!mirror) {
        report("ERROR: " + error, true);
        report("ERROR: nothing of package " + request->package + " was installed", true);
        return false;
    }
    return pellix::setup::InstallPackage(*request, *mirror, UserTree(), pellix::setup::ReadInstallSettings(), report);
}

void Post(const std::string& line, bool error) {
    LKDMessage("Setup: ", line.c_str(), error ? LKD_KIND_ERROR : LKD_KIND_PLAIN);
}

volatile std::sig_atomic_t stop_requested = 0;
void OnStop(int) { stop_requested = 1; }

bool SendAll(int fd, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A client that sends no request line, or reads no answer, for this long
// is dropped, so that it cannot keep the server busy.
constexpr timeval kClientPatience{10, 0};

// One connection: one request line, the report lines, then "DONE".
void ServeConnection(int client) {
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &kClientPatience, sizeof kClientPatience);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &kClientPatience, sizeof kClientPatience);
    std::string line;
    char c;
    while (line.size() <= kRequestLimit && read(client, &c, 1) == 1 && c != '\n')
        line += c;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::string request;
    Report report = [&](const std::string& text, bool error) {
        Post(text, error);
        SendAll(client, text + "\n");
    };
    if (line.size() > kRequestLimit || !ParseArguments(pellix::platform::split_command_line(line), &request))
        report("ERROR: not a setup request: " + line.substr(0, 200), true);
    else
        Install(request, report);
    SendAll(client, "DONE\n");
}

// The request being served runs on a thread of its own, so that the
// listener answers every other request at once with "BUSY": its program
// asks the user to retry or cancel instead of waiting in a queue.
class Worker {
public:
    ~Worker() {
        if (thread_.joinable())
            thread_.join();
    }
    bool busy() const { return busy_.load(); }
    void Serve(int client) {
        if (thread_.joinable())
            thread_.join();
        busy_ = true;
        // A stop signal must reach the listener, which waits in poll();
        // the worker's thread never takes it.
        sigset_t stops, before;
        sigemptyset(&stops);
        sigaddset(&stops, SIGTERM);
        sigaddset(&stops, SIGINT);
        pthread_sigmask(SIG_BLOCK, &stops, &before);
        thread_ = std::thread([this, client] {
            ServeConnection(client);
            close(client);
            busy_ = false;
        });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

private:
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

int Serve() {
    pellix::setup::TakeBackAbandonedInstalls(UserTree(), Post);
    if (!SetupRequestOpen(1)) {
        std::fputs("setup: can't serve the setup requests (see the messages)\n", stderr);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::puts("serving");
    std::fflush(stdout);
    int listener = lokadis::setup_request_listener();
    Worker worker;
    while (!stop_requested) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, -1) <= 0)
            continue;
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (!worker.busy()) {
            worker.Serve(client);
            continue;
        }
        SendAll(client, std::string(lokadis::kBusyAnswer) + "\n");
        close(client);
    }
    SetupRequestClose();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    LKDReady("Setup");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--serve")
        return Serve();
    std::string request;
    if (!ParseArguments(args, &request)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Report report = [](const std::string& line, bool error) {
        Post(line, error);
        std::fprintf(error ? stderr : stdout, "%s\n", line.c_str());
    };
    pellix::setup::TakeBackAbandonedInstalls(UserTree(), report);
    return Install(request, report) ? 0 : 1;
}
