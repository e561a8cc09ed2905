/*
 * Starts child processes joined to the caller by one pipe and remembers which pid belongs to which
 * stream, so that closing a stream waits for the right child. PS_popen adds the entry and
 * PS_pclose takes it out; one mutex guards the list, the flags and the error text. A plain fclose
 * would leave the entry and an unreaped child behind.
 */
#include "ps/popen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/spawn_inherit.h"

extern char** environ;

namespace {

struct Child {
    FILE* stream;
    pid_t pid;
};

std::mutex popen_lock;
std::vector<Child> children;
int popen_flags = 0;
std::string last_error = "OK";

// Writes last_error, so the caller must hold popen_lock.
FILE* fail(const std::string& why) {
    last_error = why;
    return nullptr;
}

}  // namespace

FILE* PS_popen(const char* command, const char* mode) {
    std::lock_guard<std::mutex> guard(popen_lock);
    last_error = "OK";
    bool reading = mode && std::strchr(mode, 'r');
    bool writing = mode && std::strchr(mode, 'w');
    // Equal means neither letter or both: "b" and "rw" are both refused.
    if (reading == writing) return fail(std::string("popen: invalid mode ") + (mode ? mode : "") + "\n");
    std::vector<std::string> args = pellix::platform::split_command_line(command ? command : "");
    if (args.empty() || args[0].empty()) return fail("popen: empty command\n");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fail("popen: error CreatePipe\n");
    int parent_end = reading ? ends[0] : ends[1];
    int child_end = reading ? ends[1] : ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child_end, reading ? STDOUT_FILENO : STDIN_FILENO);
    if (reading && (popen_flags & 1)) posix_spawn_file_actions_adddup2(&actions, child_end, STDERR_FILENO);
    Spawn_InheritOnly(&actions);
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept a write end open, its own reads would never reach end of file.
    close(child_end);
    if (spawned != 0) {
        close(parent_end);
        return fail("popen: CreateProcess " + args[0] + ": " + std::strerror(spawned) + "\n");
    }
    FILE* stream = fdopen(parent_end, reading ? "rb" : "wb");
    if (!stream) {
        close(parent_end);
        int status;
        waitpid(pid, &status, 0);
        return fail("popen: fdopen failed\n");
    }
    children.push_back({stream, pid});
    return stream;
}

int PS_pclose(FILE* stream) {
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> guard(popen_lock);
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (it->stream == stream) {
                pid = it->pid;
                children.erase(it);
                break;
            }
        }
        if (pid < 0) {
            last_error = "pclose: error, file not found.";
            return -1;
        }
    }
    // Closing comes before waiting, because a child that reads its input to the end finishes only
    // once the pipe is closed. The lock is already released, so a slow child does not hold up
    // other calls.
    std::fclose(stream);
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int PS_PopenFlags(int flags) {
    std::lock_guard<std::mutex> guard(popen_lock);
    int previous = popen_flags;
    if (flags >= 0) popen_flags = flags;
    return previous;
}

const char* PS_PopenError() {
    std::lock_guard<std::mutex> guard(popen_lock);
    // One copy per thread keeps the returned text readable after the lock is gone, until the same
    // thread asks again.
    static thread_local std::string copy;
    copy = last_error;
    return copy.c_str();
}
