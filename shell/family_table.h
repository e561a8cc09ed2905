// The word processor's operator families, in the order that fixes their
// numbers (operator value = family * 256 + index):
//   0 kernel, 1 engine link, 2 preview, 3 DVI view, 4 shell (PSWin),
//   5 GUI, 6 "PSEdit", 7 "PSGraph", 8 "/TeXPKDecode", 9 TrueType conversion.
// Families this build does not have yet keep their row with no operators,
// so that every other family keeps its number.
#pragma once

#include "ps/exec.h"

constexpr int APP_FAMILY_ROWS = 10;

// The table for PS_Init: rows 1..9 filled, row 0 left for the kernel, and
// an eleventh row without names that ends it. The table is filled on the
// first call and lives for ever; until PS_Init runs, a row left without
// operators may still be given a family (tests give row 5 their own).
PSOpFamily* App_FamilyTable();
