// The "PSGraph" operator family: graphics state, matrices, paths and
// clipping, colour, devices, fonts, text, images and shadings.
#pragma once

#include "ps/exec.h"

constexpr int PSGRAPH_OPERATORS = 159;

// Row i names operator i; the ids are fixed.
extern const PSOpName PSGraph_OpNames[PSGRAPH_OPERATORS + 1];

// The family record to put into the interpreter's family table.
extern const PSOpFamily PSGraph_Family;

int PSGraph_Init();
int32_t PSGraph_Dispatch(int id, PSExecFrame* frame, PSObject* op);
