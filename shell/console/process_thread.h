// The console's child process and the thread that reads its output.
//
// One output pipe and one input pipe serve every command the console runs:
// the console keeps the write end of the output pipe, so the reader never
// sees an end between commands, and a child's standard output and standard
// error both go into it. The reader thread hands what it reads to a sink;
// it touches nothing else.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace console {

class MyThread {
public:
    using Sink = std::function<void(const char* bytes, size_t count)>;
    using EndSink = std::function<void()>;  // the output pipe failed or ended

    MyThread(Sink sink, EndSink end);
    // Stops the reader and closes the pipes; a child still running keeps
    // running (its owner decides whether to kill it first).
    ~MyThread();
    MyThread(const MyThread&) = delete;
    MyThread& operator=(const MyThread&) = delete;

    // Makes both pipes. False (with the reason posted) when it cannot.
    bool Init_Pipes();
    // Starts the reader thread; false when there are no pipes or no thread.
    bool Start();

    // Splits the command line by the Windows rules and starts it in a new
    // process group, with `environment` added to ours ("NAME=value").
    // False with *error = {code, text} when it cannot be started.
    bool StartProcess(const char* command_line, const std::vector<std::string>& environment,
                      int* error_code, std::string* error_text);

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit code once the child ended and every byte it wrote has been
    // handed to the sink, so the end report and the end state never come
    // before the child's last lines. What a grandchild left running writes
    // later does not hold the end back. A child that the console killed
    // ends with 255, one ended by another signal with minus the signal
    // number.
    std::optional<int> ExitCode();
    // Forgets the ended child.
    void ClearProcess();
    // Kills the child and what it started; the number of processes killed.
    int Kill();

    // Writes to the child's standard input; false on a failed write.
    bool WriteInput(const char* bytes, size_t count);
    // Closes the child's standard input so that it reads an end; the next
    // command gets a fresh input pipe.
    void CloseInput();

private:
    void Entry();
    bool InputPipe();
    void Closing_Pipes(const char* reason);
    // Handles one byte from the wake-up pipe; false: stop the reader.
    bool Woken();

    Sink sink_;
    EndSink end_;
    std::thread reader_;
    int out_read_ = -1, out_write_ = -1;
    int in_read_ = -1, in_write_ = -1;
    int wake_read_ = -1, wake_write_ = -1;  // stops the reader
    pid_t pid_ = -1;
    bool killed_ = false;
    std::optional<int> exit_code_;
    // The end fence: once the child is gone, all it wrote is either handed
    // to the sink already or waiting in the pipe. The reader, asked through
    // the wake-up pipe, adds what waits to the bytes it has handed on; the
    // child's output is complete when `sunk_` reaches that count. Only the
    // reader decides the count, as only it knows what it holds in hand.
    std::atomic<uint64_t> sunk_{0};
    std::atomic<int64_t> fence_{-1};  // -1: not known yet
    bool fence_asked_ = false;
};

}  // namespace console
