// The update step after each script event: the view's scroll origin keeps
// the caret inside its margins, the status bar and the script's state
// handlers follow the buffer, and the typesetting link learns about edits
// and caret moves.
#pragma once

struct Viewport;

// Returns 1 when the caret's stop point was found in the preview.
int update(Viewport* view);

// Scrolls the view so that the cursor stays visible with the margins
// (rows, columns) around it; a margin is dropped when the view is too
// small for it. display_column is the cursor's column as shown.
void Update_ScrollOrigin(Viewport* view, int display_column, int row_margin, int column_margin);
