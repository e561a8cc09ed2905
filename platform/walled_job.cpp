#include "platform/walled_job.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/owned_temporary.h"

namespace pellix::platform {

namespace {

// The jobs' temporary folders: "<TMPDIR>/pellix-job-<pid>-XXXXXX".
constexpr char kMarker[] = "pellix-job-";
// A request's first byte, so that no request is empty (an empty packet
// reads as the end of the child).
constexpr char kPublish = 'P';

// The child's end of the request channel, in the child.
int job_channel = -1;

std::string temporary_root() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// Only a folder of this user's own: in a shared /tmp a name like a job's
// may be a stranger's folder or a link.
void remove_own_folder(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Answers each request of the child with whether publish did it and the
// error number it left, until the child's end closes.
void serve(int channel, const std::function<bool(const std::string& out)>& publish) {
    // Left uninitialised: zeroing it cost the parent 16 page faults,
    // where a request fills a few bytes of it.
    constexpr size_t kRequestRoom = 64 * 1024;
    const std::unique_ptr<char[]> request(new char[kRequestRoom]);
    for (;;) {
        const ssize_t n = recv(channel, request.get(), kRequestRoom, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        errno = 0;
        const bool done = request[0] == kPublish && publish(std::string(request.get() + 1, n - 1));
        const int32_t answer[2] = {done ? 1 : 0, done ? 0 : (errno ? errno : EIO)};
        if (send(channel, answer, sizeof answer, MSG_NOSIGNAL) < 0) return;
    }
}

int exit_code_of(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int fork_job(const std::function<bool(const std::string& out)>& publish) {
    // What jobs killed with their parent left goes first.
    const std::string root = temporary_root();
    for (const std::string& stale : stale_temporaries(root, kMarker)) remove_own_folder(root + "/" + stale);
    const std::string temporary = create_owned_temporary_folder(root + "/" + kMarker);
    if (temporary.empty()) return kJobNotStarted;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        const int error = errno;
        remove_own_folder(temporary);
        errno = error;
        return kJobNotStarted;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        remove_own_folder(temporary);
        errno = error;
        return kJobNotStarted;
    }
    if (child == 0) {
        close(ends[0]);
        // The job never outlives the process that publishes its results
        // and removes its folders.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        job_channel = ends[1];
        setenv("TMPDIR", temporary.c_str(), 1);
        return kInJob;
    }
    close(ends[1]);
    serve(ends[0], publish);
    close(ends[0]);
    const int code = exit_code_of(child);
    remove_own_folder(temporary);
    return code;
}

bool publish_from_job(const std::string& out) {
    if (job_channel < 0) {
        errno = ENOTSUP;
        return false;
    }
    const std::string request = kPublish + out;
    if (send(job_channel, request.data(), request.size(), MSG_NOSIGNAL) < 0) return false;
    int32_t answer[2] = {0, 0};
    ssize_t n = 0;
    do {
        n = recv(job_channel, answer, sizeof answer, 0);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof answer)) {
        errno = EPIPE;
        return false;
    }
    if (!answer[0]) errno = answer[1];
    return answer[0] != 0;
}

bool in_job() { return job_channel >= 0; }

void end_job(int code) {
    if (!in_job())
        std::exit(code);
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace pellix::platform
