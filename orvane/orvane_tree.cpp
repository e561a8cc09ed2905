#include "orvane/orvane_tree.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "orvane/orvane_wire.h"

namespace orvane {

namespace {

// How long a paused runner may take to restore a snapshot's state.
constexpr int RESTORE_WAIT_MS = 10000;

}  // namespace

std::string Engine_Tunables(const char* inherited)
{
    // The engine's memory in huge pages where the C library's heap allows
    // (transparent huge pages on request): loading the format then takes a
    // few hundred page faults instead of thousands, and every fault costs
    // a trip through the hypervisor on the virtual machines this runs on.
    // A fork's copy-on-write still copies single pages.
    std::string tunables = "GLIBC_TUNABLES=";
    if (inherited && *inherited)
        tunables += std::string(inherited) + ":";
    return tunables + "glibc.malloc.hugetlb=1";
}

std::string Preload_Library_Path()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Preload_Library_Path), &info) || !info.dli_fname)
        return "liborvane_preload.so";
    std::string self = info.dli_fname;
    size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/liborvane_preload.so";
}

std::vector<std::string> Tree_Own_Variables()
{
    return {"LD_PRELOAD", "ORVANE_CHANNEL", "GLIBC_TUNABLES"};
}

bool Tree::spawn(const std::vector<std::string>& argv, const std::string& folder,
                 const std::vector<std::string>& env, std::string* error)
{
    kill_all();
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = "can't make the engine's socket";
        return false;
    }
    // Above the descriptors the child is given, so its copy is made anew.
    int theirs = fcntl(sockets[1], F_DUPFD_CLOEXEC, 10);
    close(sockets[1]);
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;
    options.extra_env = env;
    options.extra_env.push_back("LD_PRELOAD=" + Preload_Library_Path());
    options.extra_env.push_back("ORVANE_CHANNEL=3");
    options.extra_env.push_back(Engine_Tunables(std::getenv("GLIBC_TUNABLES")));
    options.pass_fd = theirs;
    process_ = pellix::platform::Process::start(argv, options, error);
    close(theirs);
    if (!process_) {
        close(sockets[0]);
        process_.reset();
        return false;
    }
    runner_ = sockets[0];
    return true;
}

bool Tree::resume(Snapshot& snapshot, bool keep_spare)
{
    drop_runner();
    int sockets[2];
    if (snapshot.socket < 0 || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    bool sent = Wire_Send(snapshot.socket, Wire::Resume, WireWriter().i32(keep_spare ? 1 : 0).body(), sockets[1]);
    close(sockets[1]);
    if (!sent) {
        close(sockets[0]);
        return false;
    }
    runner_ = sockets[0];
    return true;
}

bool Tree::restore(const Snapshot& snapshot)
{
    if (runner_ < 0 || snapshot.pid <= 0 || snapshot.socket < 0 ||
        !Wire_Send(runner_, Wire::Restore, WireWriter().i32(snapshot.pid).body())) {
        drop_runner();
        return false;
    }
    // The copy is bounded work; a runner that takes longer is not waited for.
    pollfd answer{runner_, POLLIN, 0};
    WireMessage reply;
    if (poll(&answer, 1, RESTORE_WAIT_MS) <= 0 || !Wire_Receive(runner_, &reply) || reply.type != Wire::Hello) {
        if (reply.fd >= 0)
            close(reply.fd);
        drop_runner();
        return false;
    }
    return true;
}

void Tree::drop_runner()
{
    if (runner_ >= 0)
        close(runner_);
    runner_ = -1;
}

void Tree::kill_all()
{
    drop_runner();
    if (process_) {
        process_->kill();
        process_->wait();
        process_.reset();
    }
}

void Tree::take_from(Tree& other)
{
    kill_all();
    process_ = std::move(other.process_);
    other.process_.reset();
    runner_ = other.runner_;
    other.runner_ = -1;
}

}  // namespace orvane
