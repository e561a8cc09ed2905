/*
 * Runs queued commands one at a time and collects their output as styled lines. The reader thread
 * puts a child's bytes into lines_, while Tick turns changes into refresh flags, reports an ended
 * process and starts the next command. mutex_ guards the lines, the queue and the resting flag; it
 * is not recursive, so methods ending in Locked expect it held and those that call Lock must be
 * entered without it. Once Rest returns true, new output or a new command calls the waker.
 */
#include "shell/console/console_session.h"

#include "lokadis/post_message.h"

#include <cstdio>
#include <thread>
#include <string>

namespace console {

ConsoleSession::ConsoleSession()
    : thread_([this](const char* bytes, size_t count) {
                  // A child that floods its output must not starve the window
                  // of the lock: the reader lets a waiting GUI thread go first.
                  while (gui_waiting_.load() > 0)
                      std::this_thread::yield();
                  std::lock_guard<std::mutex> hold(mutex_);
                  for (size_t i = 0; i < count; ++i)
                      if (bytes[i] != '\r')
                          PutLocked(bytes[i]);
              },
              [this] { PutText("[EOF]\n", kStyleError); }) {
    Post_Program_Message("INFO: ", "Initialize Process handling Thread...", LKD_KIND_RUN);
    if (!thread_.Init_Pipes()) {
        Post_Program_Message("ERROR: ", "The console has no pipes and runs no commands", LKD_KIND_ERROR);
    } else if (!thread_.Start()) {
        Post_Program_Message("ERROR: ", "Can't create/start thread", LKD_KIND_ERROR);
    } else {
        ready_ = true;
    }
    cancel_ = CancelEvent::Create();
    Post_Program_Message("INFO: ", "End Initialization", LKD_KIND_RUN);
}

// The count goes up before the wait and down once the mutex is held, which is what the reader's
// yield loop watches.
std::unique_lock<std::mutex> ConsoleSession::Lock() {
    ++gui_waiting_;
    std::unique_lock<std::mutex> hold(mutex_);
    --gui_waiting_;
    return hold;
}

ConsoleSession::~ConsoleSession() {
    // The child would be left writing into a pipe nobody reads.
    if (auto_kill_child)
        KillChild();
}

void ConsoleSession::QueueCommandNotify(const char* text, int window_id, int command_id) {
    auto hold = Lock();
    queue_.Append(ConsoleCommand{window_id, command_id, text ? text : ""});
    WakeLocked();
}

// The pointer reaches into the queue's current command: it is good until that is replaced or
// dropped, even though the lock is released.
const char* ConsoleSession::NextCommand() {
    auto hold = Lock();
    const ConsoleCommand* command = queue_.Next();
    return command ? command->text.c_str() : nullptr;
}

void ConsoleSession::PutLocked(char c) {
    if (lines_.PutChar(c))
        ++error_lines_;
    WakeLocked();
}

// Clearing resting_ first makes this one call per rest. The waker runs with mutex_ held, so it
// must not call back into a method that locks.
void ConsoleSession::WakeLocked() {
    if (!resting_)
        return;
    resting_ = false;
    if (waker_)
        waker_();
}

void ConsoleSession::SetWaker(std::function<void()> waker) {
    auto hold = Lock();
    waker_ = std::move(waker);
}

bool ConsoleSession::Rest() {
    if (thread_.Running())
        return false;
    auto hold = Lock();
    if (lines_.lines_completed > 0 || lines_.current_line_changed > 0 || lines_.scroll_bars_need_update ||
        !queue_.Empty() || target_window_ || target_command_)
        return false;
    // Set under the same hold as the checks: output arriving now either was seen by them or finds
    // resting_ set and calls the waker.
    resting_ = true;
    return true;
}

void ConsoleSession::PutChar(char c) {
    auto hold = Lock();
    PutLocked(c);
}

void ConsoleSession::PutText(const char* text, int style) {
    auto hold = Lock();
    // The style is set and cleared within one hold, so no child output can slip in and take it.
    lines_.SetCurrentStyle(style);
    for (const char* p = text; *p; ++p)
        PutLocked(*p);
    lines_.SetCurrentStyle(0);
}

void ConsoleSession::SetHistory(int lines) {
    auto hold = Lock();
    lines_.SetHistory(lines);
}

ConsoleTick ConsoleSession::Tick() {
    ConsoleTick tick;
    {
        auto hold = Lock();
        // A completed line asks for a full refresh, which covers the bottom line too.
        if (lines_.lines_completed > 0) {
            tick.refresh_all = true;
            lines_.lines_completed = 0;
            lines_.current_line_changed = 0;
        } else if (lines_.current_line_changed > 0) {
            tick.refresh_bottom = true;
            lines_.current_line_changed = 0;
        }
    }
    if (thread_.Running()) {
        if (std::optional<int> code = thread_.ExitCode()) {
            char report[64];
            std::snprintf(report, sizeof report, "PROCESS COMPLETED [Code=%d]\n", *code);
            PutText(report, kStyleEnd);
            // Locked only now, as PutText above takes the same mutex.
            auto hold = Lock();
            ended_with_errors_ = error_lines_ > 0;
            queue_.DropCurrent();
            thread_.ClearProcess();
        }
    }
    // Told before StartNext, which would overwrite both targets with those of the next command.
    if (!thread_.Running() && (target_window_ || target_command_)) {
        tick.notify_window = target_window_;
        tick.notify_command = target_command_;
        target_window_ = target_command_ = 0;
    }
    if (!thread_.Running())
        StartNext();
    // If StartNext began another command in the tick that saw one end, the state is still running
    // and no change is told; a failed state lasts until a command starts.
    const int state = thread_.Running() ? kStateRunning : ended_with_errors_ ? kStateFailed : kStateIdle;
    if (state != last_state_) {
        tick.state_command = state;
        last_state_ = state;
    }
    auto hold = Lock();
    if (lines_.scroll_bars_need_update) {
        tick.update_scroll_bars = true;
        lines_.scroll_bars_need_update = false;
    }
    return tick;
}

void ConsoleSession::StartNext() {
    const char* text = NextCommand();
    if (!text)
        return;
    std::string line = "Run [" + std::string(text) + "]\n";
    PutText(line.c_str(), kStyleCommand);
    // A cancel that no child took belongs to the command before.
    if (cancel_)
        cancel_->Reset();
    {
        // Counted from here on: the child may write before it is known to run.
        auto hold = Lock();
        error_lines_ = 0;
    }
    std::vector<std::string> environment;
    if (cancel_)
        environment.push_back(std::string(kCancelEnvironment) + "=" + cancel_->SystemName());
    int code = 0;
    std::string reason;
    if (!thread_.StartProcess(text, environment, &code, &reason)) {
        char report[200];
        std::snprintf(report, sizeof report, "ERROR(%d): %s\n", code, reason.c_str());
        PutText(report, kStyleError);
        auto hold = Lock();
        queue_.DropCurrent();
        return;
    }
    auto hold = Lock();
    // Not null: NextCommand made it current and only the failure branch above drops it.
    const ConsoleCommand* current = queue_.Current();
    target_window_ = current->window_id;
    target_command_ = current->command_id;
    ended_with_errors_ = false;
}

int ConsoleSession::SendCancel() {
    if (!cancel_)
        return 0;
    LKDMessage(nullptr, "INFO: Send Cancel event to process", LKD_KIND_END);
    cancel_->Pulse();
    return 1;
}

int ConsoleSession::KillChild() { return thread_.Running() ? thread_.Kill() : 0; }

void ConsoleSession::SendEOF() {
    if (!thread_.Running())
        return;
    // The text is only an echo; the child learns of the end from its input being closed.
    PutText("Ctrl+Z", kStyleCommand);
    thread_.CloseInput();
}

bool ConsoleSession::TypeChar(char c) {
    if (!thread_.Running()) {
        LKDMessage(nullptr, "WARNING: Keyboard Input: [NO PROCESS]", LKD_KIND_WARNING);
        return false;
    }
    if (c == 3) {
        SendCancel();
        return true;
    }
    if (c == '\r')
        c = '\n';
    const char shown[2] = {c, 0};
    Post_Program_Message("INFO: Keyboard Input: ", shown, LKD_KIND_END);
    // Echoed before the write, so that the child's answer cannot come ahead of it.
    PutChar(c);
    Post_Program_Message("INFO: Keyboard Input: ", "[Write]", LKD_KIND_END);
    if (!thread_.WriteInput(&c, 1))
        PutText("BAD INPUT\n", kStyleError);
    Post_Program_Message("INFO: Keyboard Input: ", "[Done]", LKD_KIND_END);
    return true;
}

}  // namespace console
