// The DVI view operator family ("DVI_Operators"): the document and
// navigation side of the preview for the prolog: special keywords, the
// show flags, page moves, the position history, opening DVI files,
// exporting the engine's DVI, and the document outline.
#pragma once

#include <cstdint>

#include "ps/exec.h"

extern const PSOpName DVI_OpNames[];
int DVI_Operators_Init();
int32_t DVI_Operators(int index, PSExecFrame* frame, PSObject* object);
PSOpFamily DVI_View_Family();

// The preview's character map from font code to character: identity but
// for TeX's ligature codes 11..15 and 27..31 (U+FB00..U+FB04).
const uint16_t* Preview_Character_Map();
