// Marlet's build of the shell's GUI operators: the same 61 operators in
// the same order, with Marlet's answers where the other programs use the
// preview or their own windows: no editing mode, window messages only for
// the exit command, and Marlet's fixed command service.
#pragma once

#include <cstdint>

#include "ps/exec.h"

// The family row for the family table.
PSOpFamily MarletGui_Family();

int32_t MarletGui_Dispatch(int index, PSExecFrame* frame, PSObject* op);
