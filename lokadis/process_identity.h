// Telling a running process from one that ended, even when its id has
// since been given to another process.
#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace lokadis {

// The start time of process pid (clock ticks after boot), or nothing when
// no such process runs (a zombie counts as ended).
std::optional<uint64_t> process_start_time(pid_t pid);

}  // namespace lokadis
