// setup: the installation's setup program as far as the suite asks it to
// work. It installs packages of the network index from the configured
// mirror ([Setup] Mirror=, a URL or a folder) into the user's TeX tree
// (TEXMFHOME), either for the one request on its command line (as Lokadis
// starts it when no setup program runs) or for every request that comes
// over the runtime folder's setup socket while it serves, recording each
// package's revision; with -update (as Fetchy starts it) it installs again
// every installed package whose revision in the index is newer.
#include "lokadis/lokadis.h"
#include "lokadis/setup_client.h"
#include "lokadis/setup_request.h"
#include "lokadis/user_tree.h"
#include "platform/command_line.h"
#include "platform/named_lock.h"
#include "tools/setup/installed_record.h"
#include "tools/setup/package_install.h"

#include <atomic>
#include <chrono>
#include <cerrno>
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
    "       setup [-w WINDOW] -update            installs the newer revision of every installed package\n"
    "       setup --serve                        serves the setup requests until it is stopped\n";

constexpr std::size_t kRequestLimit = 4095;

// The request of a command line: "-w N" (or "-wN") and either "-d
// REQUEST" or, where `update` may be given, "-update".
bool ParseArguments(const std::vector<std::string>& args, std::string* request, bool* update = nullptr) {
    bool updating = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-d" && i + 1 < args.size())
            *request = args[++i];
        else if (args[i] == "-update" && update)
            updating = true;
        else if (args[i] == "-w" && i + 1 < args.size())
            ++i;
        else if (args[i].rfind("-w", 0) != 0)
            return false;
    }
    if (update)
        *update = updating;
    return request->empty() == updating;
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
    const std::string tree = lokadis::user_tree();
    if (!pellix::setup::InstallPackage(*request, *mirror, tree, pellix::setup::ReadInstallSettings(), report))
        return false;
    if (!pellix::setup::RecordInstalled(tree, request->index, request->package, &error))
        report("WARNING: installed, but its revision could not be recorded (the next update installs it again): " +
                   error,
               false);
    return true;
}

// Installs again every installed package whose revision in the index is
// newer. True when each of them was installed (or none is older).
bool Update(const Report& report) {
    const char* common = LKDINIFile(0);
    if (!common || !*common) {
        report("ERROR: Can't locate TEXMF.INI file.", true);
        return false;
    }
    const fetchy::UpdateSettings sources = pellix::setup::UpdateSources(common, lokadis::user_tree());
    const auto outdated = fetchy::OutdatedPackages(sources);
    if (!outdated) {
        report("ERROR: can't read the network index " + sources.index_path + ": " + std::strerror(errno), true);
        return false;
    }
    if (outdated->empty()) {
        report("Nothing to update: every installed package is at the index's revision", false);
        return true;
    }
    std::size_t updated = 0;
    for (const fetchy::IndexPackage& package : *outdated) {
        report("Updating package " + package.name + " to revision " + std::to_string(package.revision), false);
        updated += Install(sources.index_path + "+" + package.name, report);
    }
    report("Updated " + std::to_string(updated) + " of " + std::to_string(outdated->size()) + " packages",
           updated != outdated->size());
    return updated == outdated->size();
}

void Post(const std::string& line, bool error) {
    LKDMessage("Setup: ", line.c_str(), error ? LKD_KIND_ERROR : LKD_KIND_PLAIN);
}

// One setup program at a time works on a tree: two would interleave their
// installs, and one starting would take back the other's install in
// progress as abandoned. The lock is the user's (the tree is), held for
// the program's life and dropped by the kernel when it ends, crashed too.
class TreeTurn {
public:
    explicit TreeTurn(const std::string& tree) : lock_("setup-tree-" + tree), tree_(tree) {}
    ~TreeTurn() {
        if (held_)
            lock_.unlock();
    }
    // False, having said why, when another setup program has the tree.
    bool take(const Report& report) {
        held_ = lock_.try_lock_for(std::chrono::milliseconds(0));
        if (!held_)
            report(lock_.valid() ? "ERROR: another setup program is installing into " + tree_ +
                                       "; try again when it has ended"
                                 : "ERROR: can't take the setup lock: " + lock_.error(),
                   true);
        return held_;
    }

private:
    pellix::platform::NamedLock lock_;
    std::string tree_;
    bool held_ = false;
};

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
    if (!SetupRequestOpen(1)) {
        std::fputs("setup: can't serve the setup requests (see the messages)\n", stderr);
        return 1;
    }
    TreeTurn turn(lokadis::user_tree());
    if (!turn.take([](const std::string& line, bool error) {
            Post(line, error);
            std::fprintf(stderr, "setup: %s\n", line.c_str());
        })) {
        SetupRequestClose();
        return 1;
    }
    pellix::setup::TakeBackAbandonedInstalls(lokadis::user_tree(), Post);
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
    bool update = false;
    if (!ParseArguments(args, &request, &update)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Report report = [](const std::string& line, bool error) {
        Post(line, error);
        std::fprintf(error ? stderr : stdout, "%s\n", line.c_str());
    };
    TreeTurn turn(lokadis::user_tree());
    if (!turn.take(report))
        return 1;
    pellix::setup::TakeBackAbandonedInstalls(lokadis::user_tree(), report);
    if (update)
        return Update(report) ? 0 : 1;
    return Install(request, report) ? 0 : 1;
}
