// Who waits for a named lock (platform/named_lock.h), seen from outside:
// a test that needs another process queued behind a lock it holds waits
// for that, not for a while.
#pragma once

#include <chrono>
#include <string>

namespace pellix::testing {

// How many threads, of any process, wait now to take the lock `name`.
int Named_Lock_Waiters(const std::string& name);

// Waits until at least `count` threads wait for the lock `name`; false
// when that has not come within `limit`.
bool Wait_For_Named_Lock_Waiters(const std::string& name, int count,
                                 std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace pellix::testing
