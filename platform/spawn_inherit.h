// What a program the suite starts inherits: its standard streams and the
// descriptors the caller hands over on purpose, nothing else. The
// listening sockets of the IPC services (wx opens them without
// close-on-exec), locks and open files stay with the program that made
// them, whatever flags they were opened with.
#pragma once

#include <spawn.h>

// Adds to the spawn's file actions, after the ones that place the child's
// descriptors: every descriptor above highest_kept is closed in the child.
inline void Spawn_InheritOnly(posix_spawn_file_actions_t* actions, int highest_kept = 2) {
    posix_spawn_file_actions_addclosefrom_np(actions, highest_kept + 1);
}
