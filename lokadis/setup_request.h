// The client side of the setup program's requests: the setup program
// listens on the Unix socket "setup.sock" in the user's runtime folder;
// a request is one line, and the server answers "DONE" on a line of its
// own when the request is done. Lines before it are progress texts. A
// server that is busy with another request answers "BUSY" at once and
// closes: the user is asked to retry or cancel.
#pragma once

#include <chrono>

namespace lokadis {

// The bit of a wake mask that lets paint messages wake the waiting caller.
constexpr int kPaintBit = 0x20;

constexpr char kBusyAnswer[] = "BUSY";

// Without the program's boxes nobody can answer: the client gives up
// rather than block its caller for good.
constexpr auto kUnattendedReadyWait = std::chrono::seconds(30);
constexpr auto kUnattendedCompletionWait = std::chrono::minutes(10);

// After a step in which the download server (or another program's
// download) kept this request waiting: asks the user "Download Server
// isn't ready..." with Retry/Cancel when the program gave a box, else
// waits on until give_up. True to try again; false (posted) to give up.
bool retry_while_busy(std::chrono::steady_clock::time_point give_up);

enum class WaitEnd { kReady, kStopped, kTimedOut, kFailed };

enum class SendOutcome {
    kHandedOver,  // the server took the request (and answered, or the wait ended)
    kNoServer,    // nobody listens: the setup program is not running
    kFailed,      // refused, cancelled by the user, or the server broke off
};

// SetupRequestSend, telling apart a missing server from a failed request.
SendOutcome send_setup_request(const char* command, int wake_mask);

// Calls the installed waiting callback once with mask, so that the
// caller's windows stay alive during a wait that cannot be stopped.
void keep_waiting(int mask);

// The listening socket of SetupRequestOpen(1), or -1 when it is not open.
int setup_request_listener();

// Waits until fd is readable, calling the installed waiting callback about
// every 100 ms with mask (it may stop the wait). Without a callback the
// wait ends at the deadline.
WaitEnd wait_readable(int fd, int mask, std::chrono::steady_clock::time_point deadline);

}  // namespace lokadis
