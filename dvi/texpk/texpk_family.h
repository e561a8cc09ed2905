// The operator family of the PK glyph filter: one operator,
// "/TeXPKDecode" (file -> file), registered in filterdict. Given a file
// positioned at a character packet of a PK font, the new stream decodes
// that one packet and offers its raster: rows of ceil(width / 8) bytes,
// most significant bit first, 1 for black.
#pragma once

#include <cstdint>

#include "ps/exec.h"
#include "ps/stream.h"

extern const PSOpName PS_TeXPKNames[];

// The family's row of a program's family table.
PSOpFamily TeXPK_Family();

// Operator 1 is "/TeXPKDecode"; any other index raises "unregistered".
int32_t TeXPK_Dispatch(int index, PSExecFrame* frame, PSObject* object);

// Makes the stream over source and decodes one packet into it: 0 with its
// slot in *id, or "limitcheck" without a free slot.
int32_t TeXPKDecode(PSStream* source, int* id);
