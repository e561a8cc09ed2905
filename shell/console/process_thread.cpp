/*
 * Runs one child at a time on pipes that can outlive it, while a reader thread pumps the output to
 * the sink. Init_Pipes comes before Start, which needs the descriptors; StartProcess then puts the
 * child on the pipe ends, and ExitCode is polled until the child is reaped and its output drained.
 * The calling thread keeps the process state to itself; the reader reports progress through two
 * atomics and takes its orders as single bytes from the wake-up pipe.
 */
#include "shell/console/process_thread.h"

#include "lokadis/post_message.h"
#include "platform/command_line.h"
#include "platform/spawn_inherit.h"
#include "shell/console/process_tree.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace console {

namespace {

// What the wake-up pipe carries.
constexpr char kWakeStop = 1;
constexpr char kWakeFence = 2;

void CloseFd(int* fd) {
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

}  // namespace

MyThread::MyThread(Sink sink, EndSink end) : sink_(std::move(sink)), end_(std::move(end)) {}

MyThread::~MyThread() {
    if (reader_.joinable()) {
        (void)!write(wake_write_, &kWakeStop, 1);
        // Joined before any descriptor is closed: Entry still polls them, and a closed number
        // could be reused for another file.
        reader_.join();
    }
    // A killed child is reaped; one left running is not waited for.
    if (pid_ > 0 && !exit_code_)
        waitpid(pid_, nullptr, killed_ ? 0 : WNOHANG);
    Closing_Pipes("Destroy");
    CloseFd(&wake_read_);
    CloseFd(&wake_write_);
}

bool MyThread::Init_Pipes() {
    int out[2], wake[2];
    // Close-on-exec keeps the console's own ends out of the child; the copies made on 0, 1 and 2
    // at the spawn do not carry the flag. A child holding the write end of its own input would
    // never read an end.
    if (pipe2(out, O_CLOEXEC) != 0) {
        Post_Program_Message("RUNView-ERROR: ", "Stdout pipe creation failed", LKD_KIND_ERROR);
        return false;
    }
    // Stored at once, so that if a later pipe fails the destructor still closes these.
    out_read_ = out[0];
    out_write_ = out[1];
    if (!InputPipe()) {
        Post_Program_Message("RUNView-ERROR: ", "Stdin pipe creation failed", LKD_KIND_ERROR);
        return false;
    }
    if (pipe2(wake, O_CLOEXEC) != 0) {
        Post_Program_Message("RUNView-ERROR: ", "Reader wake-up pipe creation failed", LKD_KIND_ERROR);
        return false;
    }
    wake_read_ = wake[0];
    wake_write_ = wake[1];
    Post_Program_Message("RUNView: INFO: Init_Pipes ", "Go..");
    return true;
}

bool MyThread::InputPipe() {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    in_read_ = in[0];
    in_write_ = in[1];
    // A child that reads nothing must not block the window that types.
    fcntl(in_write_, F_SETFL, fcntl(in_write_, F_GETFL) | O_NONBLOCK);
    return true;
}

void MyThread::Closing_Pipes(const char* reason) {
    // After CloseInput the input ends are -1 while the output pipe is open, so both are tested
    // before the work counts as done.
    if (out_read_ < 0 && in_read_ < 0)
        return;
    Post_Program_Message("RUNView: INFO: Closing_Pipes ", reason);
    CloseFd(&in_read_);
    CloseFd(&in_write_);
    CloseFd(&out_write_);
    CloseFd(&out_read_);
    Post_Program_Message("RUNView: INFO: Closing_Pipes ", "End.");
}

bool MyThread::Start() {
    if (out_read_ < 0 || wake_read_ < 0)
        return false;
    try {
        reader_ = std::thread([this] { Entry(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool MyThread::Woken() {
    char signal = kWakeStop;
    if (read(wake_read_, &signal, 1) != 1)
        return errno == EINTR || errno == EAGAIN;
    if (signal != kWakeFence)
        return false;
    // Nothing is in hand here: what the ended child wrote was handed on or
    // waits in the pipe, where it comes before anything written later.
    int pending = 0;
    if (out_read_ < 0 || ioctl(out_read_, FIONREAD, &pending) != 0 || pending < 0)
        pending = 0;
    // With 5000 bytes handed on and 300 waiting the fence is 5300, and ExitCode holds the end back
    // until sunk_ gets there.
    fence_.store(int64_t(sunk_.load()) + pending);
    return true;
}

void MyThread::Entry() {
    pollfd fds[2] = {{out_read_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    char bytes[4096];
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The wake-up pipe is looked at before the output, so a child that writes without pause
        // cannot delay a stop or a fence.
        if (fds[1].revents) {
            if (!Woken())
                return;
            continue;
        }
        if (!fds[0].revents)
            continue;
        const ssize_t count = read(out_read_, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        sink_(bytes, size_t(count));
        // Counted after the sink returns: counted earlier, ExitCode could report the end while the
        // last bytes were still on their way to the sink.
        sunk_ += uint64_t(count);
    }
    // The pipe can only end when it broke: report once and wait to be
    // stopped rather than spin on a closed pipe, still answering fences.
    end_();
    pollfd wake = {wake_read_, POLLIN, 0};
    for (;;) {
        if (poll(&wake, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!Woken())
            return;
    }
}

bool MyThread::StartProcess(const char* command_line, const std::vector<std::string>& environment,
                            int* error_code, std::string* error_text) {
    const std::vector<std::string> arguments = pellix::platform::split_command_line(command_line);
    if (arguments.empty()) {
        *error_code = EINVAL;
        *error_text = "The command line is empty.";
        return false;
    }
    // CloseInput leaves no input pipe behind, so the next command makes its own here.
    if (out_write_ < 0 || (in_read_ < 0 && !InputPipe())) {
        *error_code = EPIPE;
        *error_text = "The console has no pipes for the process.";
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The pointers lead into the strings of arguments, which therefore stays unchanged until the
    // spawn is done.
    argv.push_back(nullptr);

    std::vector<std::string> own;
    for (const std::string& entry : environment)
        own.push_back(entry);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        // The '=' is part of the comparison, so an added PATH=x replaces PATH but leaves PATHEXT
        // alone.
        for (const std::string& added : own)
            replaced |= std::strncmp(*entry, added.c_str(), added.find('=') + 1) == 0;
        if (!replaced)
            envp.push_back(*entry);
    }
    // Pointers are taken only now that own has stopped growing; an earlier push_back could have
    // moved the strings.
    for (std::string& added : own)
        envp.push_back(added.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_read_, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write_, 1);
    posix_spawn_file_actions_adddup2(&actions, out_write_, 2);
    Spawn_InheritOnly(&actions);
    posix_spawnattr_init(&attributes);
    // Its own process group, so a kill takes what it started with it; the
    // default signal handling, so an ignored SIGPIPE of ours is not inherited.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 means a new group whose id is the child's own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // The error number is the return value, not errno. A failed start leaves the state of the
    // previous child untouched.
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        *error_code = failed;
        *error_text = std::string(std::strerror(failed)).substr(0, 128);
        return false;
    }
    pid_ = pid;
    killed_ = false;
    exit_code_.reset();
    // Makes ExitCode ask for a new fence; the old one was reached by the previous child's output
    // and would let this one end too early.
    fence_asked_ = false;
    return true;
}

// Never blocks: it returns nothing until both conditions hold, so the caller repeats it. The first
// phase reaps the child, the second waits for the reader.
std::optional<int> MyThread::ExitCode() {
    if (pid_ <= 0)
        return std::nullopt;
    // A child can be reaped only once, so the code is kept for the calls that still wait for
    // output. Exit status 3 gives 3, an end by signal 11 gives -11.
    if (!exit_code_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done != pid_)
            return std::nullopt;
        if (killed_)
            exit_code_ = 255;
        else if (WIFEXITED(status))
            exit_code_ = WEXITSTATUS(status);
        else
            exit_code_ = -WTERMSIG(status);
    }
    if (!reader_.joinable())
        return exit_code_;
    if (!fence_asked_) {
        // Cleared before the request goes out; done afterwards, it could wipe the reader's answer
        // and the end would never be reported.
        fence_.store(-1);
        if (write(wake_write_, &kWakeFence, 1) != 1)
            return exit_code_;  // no reader to wait for
        fence_asked_ = true;
    }
    const int64_t fence = fence_.load();
    if (fence < 0 || int64_t(sunk_.load()) < fence)
        return std::nullopt;
    return exit_code_;
}

// Until this call Running stays true, even after ExitCode has given its result.
void MyThread::ClearProcess() {
    pid_ = -1;
    exit_code_.reset();
}

int MyThread::Kill() {
    // Once the exit code is known the child has been reaped and its pid may belong to another
    // process, so nothing is signalled.
    if (pid_ <= 0 || exit_code_)
        return 0;
    killed_ = true;
    return TerminateProcessWithChilds(pid_);
}

bool MyThread::WriteInput(const char* bytes, size_t count) {
    if (in_write_ < 0)
        return false;
    // The pipe is non-blocking: when it is full the write fails or takes fewer bytes, and both
    // give false, though part of the text may have gone through.
    const ssize_t written = write(in_write_, bytes, count);
    return written == ssize_t(count);
}

void MyThread::CloseInput() {
    // The child reads its end once no write end is open. Closing the read end too does not disturb
    // it, as it has its own copy as descriptor 0.
    CloseFd(&in_write_);
    CloseFd(&in_read_);
}

}  // namespace console
