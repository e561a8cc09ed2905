// Everything of a console view that is not a window: the queue of command
// lines, the child that runs one of them, the reader thread, the line
// store and the cancel signal. The window drives it from its 10 ms timer
// (Tick) and paints the store under Lock(). With nothing to run or show the
// session rests (Rest) and the timer stops, so that a program at rest is
// not woken a hundred times a second; what comes next (a command, output,
// text) wakes it through the waker.
//
// Two threads meet here: the GUI thread (every call) and the reader thread,
// which only appends to the line store. One mutex guards the queue and the
// store.
#pragma once

#include "shell/console/cancel_event.h"
#include "shell/console/command_queue.h"
#include "shell/console/line_store.h"
#include "shell/console/process_thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace console {

// The menu commands a console sends its parent when its state changes.
enum ConsoleStateCommand {
    kStateIdle = 5999,
    kStateRunning = 6000,
    kStateFailed = 6001,  // idle, and the command that ended wrote error lines
};

struct ConsoleTick {
    bool refresh_all = false;     // lines were completed
    bool refresh_bottom = false;  // only the current line changed
    bool update_scroll_bars = false;
    // The window to tell that its command ended, and the command it gets.
    int notify_window = 0;
    int notify_command = 0;
    // A state the parent has not heard of (0: unchanged).
    int state_command = 0;
};

class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    void QueueCommandNotify(const char* text, int window_id, int command_id);
    void QueueCommand(const char* text) { QueueCommandNotify(text, 0, 0); }
    // The next queued command line, which becomes the current one; nullptr
    // when none waits.
    const char* NextCommand();

    // The timer's work: the end of the child, the completion notice, the
    // next command, the state for the parent.
    ConsoleTick Tick();
    // After a tick: no child runs, no command waits and nothing changed
    // since, so ticks may stop until the waker is called. True when the
    // session now rests.
    bool Rest();
    // Called once after Rest, under the session's lock and from whichever
    // thread made the change (the reader's for a child's output): it must
    // only post a note to the window's thread.
    void SetWaker(std::function<void()> waker);

    void PutChar(char c);
    void PutText(const char* text, int style);

    bool ChildRunning() const { return thread_.Running(); }
    pid_t ChildPid() const { return thread_.Pid(); }
    // Signals the cancel event to the children: 1, or 0 without one.
    int SendCancel();
    // Kills the running child with everything it started: the number of
    // processes killed, 0 without a child.
    int KillChild();
    // Ctrl+Z echoed, and the child's input closed so it reads an end.
    void SendEOF();
    // A typed character for the child (CR becomes LF). False without a
    // child.
    bool TypeChar(char c);

    // The line store, to be used under Lock() when the reader may run.
    // Taken ahead of the reader thread, which waits while this one waits.
    std::unique_lock<std::mutex> Lock();
    LineStore& Lines() { return lines_; }
    void SetHistory(int lines);

    int auto_kill_child = 1;
    int close_on_exit = 1;
    // False when the console could not make its pipes or its reader.
    bool Ready() const { return ready_; }

private:
    void PutLocked(char c);
    void WakeLocked();
    void StartNext();

    std::mutex mutex_;
    std::atomic<int> gui_waiting_{0};
    LineStore lines_;
    CommandQueue queue_;
    MyThread thread_;
    std::unique_ptr<CancelEvent> cancel_;
    bool ready_ = false;
    int target_window_ = 0, target_command_ = 0;
    int last_state_ = -1;
    int error_lines_ = 0;
    bool ended_with_errors_ = false;
    bool resting_ = false;
    std::function<void()> waker_;
};

}  // namespace console
