// The client side of the setup program's requests: the setup program
// listens on the Unix socket "setup.sock" in the user's runtime folder;
// a request is one line, and the server answers "DONE" on a line of its
// own when the request is done. Lines before it are progress texts.
#pragma once

#include <chrono>

namespace lokadis {

enum class WaitEnd { kReady, kStopped, kTimedOut, kFailed };

// Waits until fd is readable, calling the installed waiting callback about
// every 100 ms with mask (it may stop the wait). Without a callback the
// wait ends at the deadline.
WaitEnd wait_readable(int fd, int mask, std::chrono::steady_clock::time_point deadline);

}  // namespace lokadis
