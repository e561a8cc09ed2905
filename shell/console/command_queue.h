// The console's queue of command lines, run one after another. Not locked
// by itself: the console session guards it.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace console {

struct ConsoleCommand {
    int window_id = 0;   // who hears of the end (0: nobody)
    int command_id = 0;  // the menu command it then receives
    std::string text;
};

class CommandQueue {
public:
    void Append(ConsoleCommand command) { queue_.push_back(std::move(command)); }
    // Drops the previous current command; the head becomes current and its
    // text is returned. nullptr when the queue is empty.
    const ConsoleCommand* Next();
    const ConsoleCommand* Current() const { return current_ ? &*current_ : nullptr; }
    void DropCurrent() { current_.reset(); }
    // No command waits to be run.
    bool Empty() const { return queue_.empty(); }

private:
    std::deque<ConsoleCommand> queue_;
    std::optional<ConsoleCommand> current_;
};

}  // namespace console
