// What each process keeps for itself and never shares through the store.
#pragma once

#include "lokadis/lokadis.h"

#include <string>

namespace lokadis {

// The program name: set by LKDReady, else the base name of this process's
// program file cut at its first '.'; at most 63 characters.
std::string program_name();

// Calls the state notifier, when one is installed, with text (NULL after
// the wait).
void NotifyState(const char* text);

// Whether this process posts trace lines: copied from the store at attach.
bool tracing();
void set_tracing(bool on);

// Back to a new process's settings: no LKDReady name, no state notifier,
// no tracing.
void reset_process_settings();

}  // namespace lokadis
