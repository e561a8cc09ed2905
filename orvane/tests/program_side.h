// The program's side of the engine's callbacks in the engine's tests:
// texincr's, over the engine library the tests link, serving only the
// buffers the test sets (no folder).
#pragma once

#include "orvane/orvane.h"
#include "tools/texincr/texincr_program.h"

// The entry points of the engine library the tests are linked with, as
// texincr resolves them.
const EngineEntries& Linked_Engine();

struct ProgramSide : ProgramBuffers {
    // Installs the callbacks in the engine as the program does.
    void install();
};
