// The font faces of the system, handed one by one to a script procedure.
#pragma once

#include <cstdint>

#include "ps/exec.h"

// Pushes each face name (fixed-pitch faces only when fixed_only) as a
// string and runs the procedure. Returns 0, or the error that stopped the
// walk; an exit from the procedure ends it without error.
int32_t FontFaceForAll(int fixed_only, const PSObject& procedure, PSExecFrame* frame);
