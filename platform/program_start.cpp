/*
 * Starts a program and hands back its bare pid, which the caller must pass to either wait_program
 * or release_program so that the child gets reaped.
 */
#include "platform/program_start.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>

#include "platform/spawn_inherit.h"

extern char** environ;

namespace pellix::platform {

namespace {

constexpr long WAIT_STEP_NS = 10 * 1000 * 1000;

int exit_code_of(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

pid_t start_program(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        return -ENOENT;
    std::vector<std::string> copies(argv);
    std::vector<char*> args;
    for (std::string& a : copies)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Spawn_InheritOnly(&actions);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Error numbers are positive, so negating one can't produce a valid pid.
    return error == 0 ? pid : -error;
}

int wait_program(pid_t pid, const std::function<void()>& between) {
    const timespec step{0, WAIT_STEP_NS};
    while (true) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return exit_code_of(status);
        if (ended < 0 && errno != EINTR)
            return -1;
        // Runs only after a check found no end, so a program that has already ended causes no
        // call; an empty function is allowed.
        if (between)
            between();
        nanosleep(&step, nullptr);
    }
}

void release_program(pid_t pid) {
    // The thread takes over reaping, so the pid must not be waited for elsewhere afterwards.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace pellix::platform
