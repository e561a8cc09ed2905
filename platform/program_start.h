// Starting a program as CreateProcess did: from an argument vector (never
// through a shell), in our session with our standard streams, reported by
// its process id; the caller either waits for it or lets it run on.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellix::platform {

// Starts argv[0] (searched on PATH). Returns the process id, or the error
// number negated (-ENOENT when there is no such program), so that a caller
// can tell the two apart by the sign.
pid_t start_program(const std::vector<std::string>& argv);

// Waits for a program start_program started; `between` runs about every
// 10 ms while it runs (a GUI keeps painting from it). Returns its exit code,
// or 128 + the signal that ended it.
int wait_program(pid_t pid, const std::function<void()>& between);

// Lets such a program run on: it is reaped in the background when it ends,
// so it never stays behind as a zombie.
void release_program(pid_t pid);

}  // namespace pellix::platform
