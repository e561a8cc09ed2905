// The GUI operator family: the operators through which the prolog builds
// and drives the user interface (menus, message boxes, panes, titles).
// Operator value = 5 * 256 + index.
#pragma once

#include "ps/exec.h"

constexpr int GUI_OPERATORS = 61;

extern const PSOpName PSGui_OpNames[GUI_OPERATORS + 1];
extern const PSOpFamily PSGui_Family;

// Registers the family's integer parameters and names; 0.
int PSGui_Init();
// Runs operator index; an index without a body here raises "unregistered".
int32_t PSGui_Dispatch(int index, PSExecFrame* frame, PSObject* op);
