// Marlet's "PSGraph" family: the suite's graphics operators without
// metafiles, document-writer objects, SVG marks and the rendered-image
// cache. Ids 0-128 are the graphics family's; from 129 on the rows close
// up over the operators left out, so scripts see fewer names and the
// values after them move down.
#pragma once

#include <cstdint>

#include "ps/exec.h"

constexpr int MARLET_GRAPH_OPERATORS = 144;

// The family row: the graphics family's init and save/restore hooks with
// Marlet's names and dispatcher.
PSOpFamily MarletGraph_Family();

// Runs Marlet's operator id; ids beyond the table give "unregistered".
int32_t MarletGraph_Dispatch(int id, PSExecFrame* frame, PSObject* op);
