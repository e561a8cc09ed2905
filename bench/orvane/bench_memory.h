// What the engine's processes hold in memory, read from /proc.
#pragma once

#include <sys/types.h>

struct GroupMemory {
    int processes = 0;
    double pss_mb = 0;            // proportional set size: shared pages split between sharers
    double private_dirty_mb = 0;  // pages only one process holds, written since its fork
};

// Sums over the live processes of the process group `group`.
GroupMemory Group_Memory(pid_t group);
// The CPU time (user and system) the live processes of the process group
// `group` took, each since its fork, in milliseconds.
double Group_Cpu_Ms(pid_t group);
// The one child of this process (the engine's first process), or -1.
pid_t Only_Child();
