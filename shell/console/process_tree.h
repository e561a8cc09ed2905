// Ending a console command with everything it started.
#pragma once

#include <sys/types.h>

namespace console {

// Kills `process` (SIGKILL), its direct children and every member of the
// process group it leads, so that no grandchild is left running on its own.
// Each is reported to the message store. Returns the number of processes
// killed (the root included), 0 for no process.
int TerminateProcessWithChilds(pid_t process);

}  // namespace console
