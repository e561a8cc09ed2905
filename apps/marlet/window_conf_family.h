// Marlet's window-configuration operators, the first family after the
// kernel's: showing the current source window, and one integer the
// prolog keeps its window arrangement in.
#pragma once

#include <cstdint>

#include "ps/exec.h"

extern const PSOpName WinConf_OperatorNames[];

// The family row for the family table.
PSOpFamily WinConf_Family();

// Operator ids in the order of WinConf_OperatorNames; any other id gives
// "unregistered". On an error the operands stay where they were.
int32_t WinConf_Dispatch(int index, PSExecFrame* frame, PSObject* object);

// The stored window-configuration value (0 until setwindowconf).
int32_t WinConf_Value();
void WinConf_Reset();
