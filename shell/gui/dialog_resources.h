// The walk of "dialogresourceforall": each item of a template handed to a
// procedure as class, title, id, x, y, cx, cy, style, extended style and
// help id.
#pragma once

#include <cstdint>

#include "ps/exec.h"

struct DlgTemplate;

// 0 when every item was seen or the procedure left through "exit";
// otherwise the procedure's error. The operand stack is put back to its
// height at the call before each item.
int32_t DialogResourceForAll(const DlgTemplate& t, const PSObject& procedure, PSExecFrame* frame);
