// Renumbering the subroutines of a kept (not rebuilt) subset. A font may
// have thousands of Subrs of which a subset calls a few; even emptied,
// every place costs its "dup n ... NP" line. The used ones move down to
// follow the four fixed ones (flex and hint replacement, which keep their
// numbers), and the used glyphs and subroutines call them by their new
// numbers.
#pragma once

#include "fontconv/type1/font_subset.h"
#include "ps/dict.h"

// Builds, in the current VM, the renumbered Subrs array and a CharStrings
// dictionary whose used glyphs (used mark set) call the new numbers; the
// other entries are left out. False, with nothing built, when a
// charstring computes a subroutine number the rewrite cannot follow, or
// memory runs out: the caller then keeps the old numbering.
bool FontSubset_RenumberSubrs(FontSubset* s, PSObject* subrs, PSDict** charstrings);
