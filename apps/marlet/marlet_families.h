// Marlet's operator families, in the order that fixes their numbers
// (operator value = family * 256 + index):
//   0 kernel, 1 window configuration, 2 "/PSWin", 3 GUI, 4 "PSEdit",
//   5 "PSGraph", 6 TrueType conversion.
// The shell's "/PSWin" family is not built yet: its row stays without
// operators, so the others keep their numbers.
#pragma once

#include "ps/exec.h"

constexpr int MARLET_FAMILY_ROWS = 7;

// The table for PS_Init: rows 1..6 filled, row 0 left for the kernel, an
// eighth row without names ends it. Filled on the first call; lives for
// ever.
PSOpFamily* Marlet_FamilyTable();
