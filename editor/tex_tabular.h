// Rows and cells of a LaTeX tabular body, and the columns of its preamble
// such as {lc|p{3cm}r}.
#pragma once

#include <functional>
#include <vector>

#include "editor/tex_stream.h"

// Called once per row with the row's boundary positions: its start, the
// position after each '&' and the position after its "\\" (or the end of
// the body for the last row). Returns 0 to go on; any other value stops
// the scan and is handed back by Scan_Tabular.
using TabularRowFn = std::function<int(const std::vector<TeXPos>& boundaries)>;

enum : int {
    TABULAR_DONE = 0,
    TABULAR_EXTRA_BRACE = -1,  // a '}' without its '{'; reported, the pending row dropped
};

// Splits the body between start and end into rows. Only '&' and "\\" at
// depth 0 split: braces and environments inside a cell hide theirs, and
// so do escapes (\& \{) and comments.
int Scan_Tabular(TextBuffer* buffer, TeXPos start, TeXPos end, const TabularRowFn& row);

// The position of item n (from 0) of the column preamble whose '{'
// is at start: column letters count, separators (| @ ! <) are answered but
// not counted; the closing '}' answers for the item after the last column.
// Returns 0, or "rangecheck" (reported) when the preamble has fewer
// columns or does not close before end.
int Scan_Tabular_ColSpec(TextBuffer* buffer, TeXPos start, TeXPos end, int n, TeXPos* answer);
