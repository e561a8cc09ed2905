/*
 * Runs child programs through posix_spawnp and holds each in a move-only Process that owns its pid
 * and the read end of its output pipe. Process::start sets up the child's descriptors, signals and
 * environment; wait() and running() reap it and store the result in exit_code_, after which the
 * pid is not used again. run_command combines these under one deadline, while start_detached forks
 * by itself and leaves no Process behind.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/spawn_inherit.h"

extern char** environ;

namespace pellix::platform {
namespace {

// An exit with 3 gives 3 and a death by SIGKILL (9) gives 137, which can't be told from a program
// that itself exits with 137.
int decode_status(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Our environment with `extra` entries added, each replacing an entry of
// the same name.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& x : extra)
            if (std::string_view(x).substr(0, x.find('=')) == name)
                replaced = true;
        if (!replaced)
            env.emplace_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into `strings`, which must outlive the result and stay unchanged while it is
// used. The closing null pointer is how exec finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::optional<Process> Process::start(const std::vector<std::string>& argv,
                                      const ProcessOptions& options, std::string* error) {
    auto fail = [&](const std::string& text) -> std::optional<Process> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (argv.empty() || argv[0].empty())
        return fail("No program to start");

    int pipe_fds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of programs that other threads start
    // meanwhile; a stray write end there would hold back the end of output. The copies made on 1
    // and 2 below don't carry the flag.
    if (options.capture_output && pipe2(pipe_fds, O_CLOEXEC) != 0)
        return fail(std::string("Can't create pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdin_null)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.capture_output) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    }
    if (options.pass_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.pass_fd, 3);
    if (!options.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    Spawn_InheritOnly(&actions, options.pass_fd >= 0 ? 3 : 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that kill() reaches what it starts in turn.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group numbered like the child's pid, which is what lets kill() address
    // it as -pid_.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    // Blocked and ignored signals survive exec, so without the empty mask and the defaults below a
    // child could start deaf to SIGTERM or SIGINT because we are.
    posix_spawnattr_setsigmask(&attr, &none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = merged_environment(options.extra_env);
    std::vector<char*> c_args = c_strings(args);
    std::vector<char*> c_env = c_strings(env);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, c_args[0], &actions, &attr, c_args.data(), c_env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Our write end must go, or reading would never meet the end of the output. Closing it before
    // rc is looked at covers success and failure alike.
    if (options.capture_output)
        close(pipe_fds[1]);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        if (options.capture_output)
            close(pipe_fds[0]);
        return fail("Can't start " + argv[0] + ": " + std::strerror(rc));
    }
    return Process(pid, options.capture_output ? pipe_fds[0] : -1);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), out_fd_(other.out_fd_), exit_code_(other.exit_code_) {
    // With both fields at -1 the destructor of the moved-from object neither kills nor closes what
    // now belongs to this one.
    other.pid_ = -1;
    other.out_fd_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        this->~Process();
        pid_ = other.pid_;
        out_fd_ = other.out_fd_;
        exit_code_ = other.exit_code_;
        other.pid_ = -1;
        other.out_fd_ = -1;
    }
    return *this;
}

Process::~Process() {
    // Killing first keeps wait() from blocking on a program that would run on. With a stored exit
    // code the child is already reaped and only the pipe is left to close.
    if (pid_ > 0 && !exit_code_) {
        kill();
        wait();
    }
    close_output();
}

void Process::close_output() {
    if (out_fd_ >= 0)
        close(out_fd_);
    out_fd_ = -1;
}

// The end comes only when the last holder of the write end closes it, so a grandchild that keeps
// its stdout open prolongs this, and there is no time limit. The pipe is closed afterwards, so a
// second call returns an empty string.
std::string Process::read_all_output() {
    std::string out;
    if (out_fd_ < 0)
        return out;
    char buf[8192];
    while (true) {
        ssize_t n = read(out_fd_, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close_output();
    return out;
}

// A child can be reaped only once, so later calls answer from exit_code_. With captured output,
// read it first: a child that has filled the pipe blocks in its write and would not end.
int Process::wait() {
    if (exit_code_)
        return *exit_code_;
    if (pid_ <= 0)
        return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            exit_code_ = -1;
            return -1;
        }
    }
    exit_code_ = decode_status(status);
    return *exit_code_;
}

// Polls with pauses of 1, 2, 4, 8, 16 and then 20 ms, so short programs are noticed quickly and
// long ones cost little. A timeout of 0 still checks once, and a program still running at the
// deadline is not killed.
std::optional<int> Process::wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return exit_code_;
}

bool Process::running() {
    if (exit_code_ || pid_ <= 0)
        return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    exit_code_ = r == pid_ ? decode_status(status) : -1;
    return false;
}

void Process::kill() {
    // Both tests matter: a pid_ of -1 would turn into process 1, and the number of a reaped child
    // may already belong to something else.
    if (pid_ > 0 && !exit_code_)
        ::kill(-pid_, SIGKILL);
}

RunResult run_command(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      const ProcessOptions& options) {
    ProcessOptions opts = options;
    opts.capture_output = true;
    std::string error;
    auto process = Process::start(argv, opts, &error);
    if (!process)
        return {-1, error};

    // One deadline covers both reading the output and waiting for the exit; what the first uses up
    // is missing from the second.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    char buf[8192];
    bool timed_out = false;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd pfd{process->output_fd(), POLLIN, 0};
        // A wait lasts at most 1000 ms before the time left is worked out again, which also keeps
        // a very long timeout within poll's int.
        int ready = poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        ssize_t n = read(process->output_fd(), buf, sizeof buf);
        if (n > 0)
            output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    // Whatever was read before the deadline is still returned, beside the code -1.
    if (timed_out) {
        process->kill();
        process->wait();
        return {-1, output};
    }
    // Output closed: the program has ended or closed its ends; give it the
    // rest of the time to exit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto code = process->wait_for(std::max(left, std::chrono::milliseconds(0)));
    if (!code) {
        process->kill();
        process->wait();
        return {-1, output};
    }
    return {*code, output};
}

bool start_detached(std::vector<std::string> args, const std::string& folder) {
    if (args.empty())
        return false;
    // Everything the child needs is made before the fork: other threads
    // may hold the allocator's lock at that moment.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* where = folder.empty() ? nullptr : folder.c_str();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Spawn_InheritOnly(&actions);
    pid_t child = fork();
    if (child < 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    if (child == 0) {
        // A freshly forked child doesn't lead a process group, so setsid can succeed. The chdir
        // precedes the spawn, so a relative argv[0] with a slash is looked up from `where`.
        setsid();
        if (where && chdir(where) != 0)
            _exit(127);
        pid_t grandchild;
        // The exit code carries the result of the spawn to the parent. _exit skips the exit
        // handlers and stdio buffers copied from the parent, which would otherwise run or be
        // written twice.
        _exit(posix_spawnp(&grandchild, argv[0], &actions, nullptr, argv.data(), environ) == 0 ? 0 : 127);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits only for the intermediate child, which exits as soon as the spawn has succeeded or
    // failed.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pellix::platform
