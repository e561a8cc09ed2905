// The swap between the LaTeX toolbar and the math toolbar: the caret's
// stop point on the page says whether it stands in a formula, and the bar
// of its kind shows in place of the other. The prolog names the two bars'
// slots under "LaTeXBarID" and "MathBarID"; slot 0 counts as unnamed.
#pragma once

// The caret's stop point is in math or not: the caret state, then the
// swap when it no longer matches the bars shown. tag names the caller in
// the messages.
void Set_Math_Caret(bool in_math, const char* tag);
// Swaps the bars when the caret state and the bars shown differ. A bar
// the prolog does not name leaves the bars as they are (with a warning),
// so that the next caret move tries again.
void ToggleMathToolbar(const char* tag);
// Before the prolog runs: no caret move seen, no bar swapped.
void MathToolbar_Reset();
