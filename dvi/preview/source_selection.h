// The editor's selection shown on the page: the typeset characters of the
// selected source are highlighted as a selection of the preview. The
// source range is kept, so that each paint (another page shown, the pages
// typeset again after an edit) finds its characters anew; a selection
// made on the page takes its place.
#pragma once

#include <string>

// The editor's selection changed to [(line1, column1), (line2, column2))
// of file (1-based; an empty range for none). The selection shown is
// dropped; a non-empty range is highlighted now, or, while the pages are
// being typeset again (invalidated), at the next paint.
void Transfer_Source_Selection(const std::string& file, int line1, int column1, int line2, int column2,
                               bool invalidated);
// After a paint: the kept source range highlighted on the pages shown now.
void Redraw_Source_Selection();
// A selection made on the page: the source range is no longer kept.
void Forget_Source_Selection();
