/*
 * Hands out commands oldest first; an empty queue leaves the current one untouched.
 */
#include "shell/console/command_queue.h"

namespace console {

const ConsoleCommand* CommandQueue::Next() {
    if (queue_.empty())
        return nullptr;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    return &*current_;
}

}  // namespace console
