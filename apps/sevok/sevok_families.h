// The viewer's operator families in the order that gives each operator its
// value (family x 256 + index): after the kernel's, the preview, the DVI
// view, "/PSWin", the GUI, "PSGraph", the PK decoding filter, the TrueType
// conversion and the viewer's "PSEdit".
#pragma once

#include "ps/exec.h"

constexpr int SEVOK_FAMILY_ROWS = 9;

// The table PS_Init takes, ended by an empty row.
PSOpFamily* Sevok_FamilyTable();
