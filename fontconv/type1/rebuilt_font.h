// The font as the writer embeds it after a rebuild: a copy whose
// CharStrings are the rebuilt glyphs and whose Subrs are the subroutines
// the rebuild made.
#pragma once

#include <cstdint>

#include "fontconv/type1/font_subset.h"

// CharStrings replaced by NewCharStrings, the Private dictionary copied
// with Subrs replaced by NewSubrs (empty when none were made) and
// OtherSubrs cut to its first four procedures, FontName set to
// stored_name. None when memory runs out or nothing was rebuilt. The
// copies share the font's other values.
PSDict* FontSubset_RebuiltFont(FontSubset* s, int32_t stored_name);
