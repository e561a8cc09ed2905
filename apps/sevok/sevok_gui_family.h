// The viewer's GUI family: the shell's GUI operators without the alarm
// button pair (the viewer has no status-bar alarm), so the last three
// operators move down by two. The viewer has no source window, its
// editing mode is the preview's alone, and its command service is the
// instance's.
#pragma once

#include <cstdint>

#include "ps/exec.h"

constexpr int SEVOK_GUI_OPERATORS = 59;
// The names table: the shell's rows 0..55, then systemtype, wxunzip, wxget.
const PSOpName* SevokGui_OpNames();
PSOpFamily SevokGui_Family();
int32_t SevokGui_Dispatch(int index, PSExecFrame* frame, PSObject* op);
