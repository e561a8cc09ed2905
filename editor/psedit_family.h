// The editor's operator family "PSEdit": the operators the prologs edit
// buffers and views with. Registered by the programs among their operator
// families; its init sets up the character tables and registers the
// editor's integer parameters, and the interpreter then runs the family's
// file "PSEdit" (found in the "VM" search type).
#pragma once

#include "ps/exec.h"

constexpr int PSEDIT_OPERATORS = 118;

extern const PSOpName PSEdit_OpNames[PSEDIT_OPERATORS + 1];
extern const PSOpFamily PSEdit_Family;

int PSEdit_Init();
int32_t PSEdit_Dispatch(int index, PSExecFrame* frame, PSObject* op);

// True when the operator of that index has a body here ("setviewsize" and
// "copytoTeXinput" have none and raise "unregistered").
bool PSEdit_HasBody(int index);
