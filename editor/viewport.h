// Views: one window's look at a buffer (cursor, scroll origin, selection,
// X region, visible size), their record pool, and how their positions
// follow edits.
#pragma once

#include <cstdint>

#include "ps/dict.h"

struct TextBuffer;
class TeXEdit;

// A position: physical line and byte column.
struct TextPos {
    int32_t line;
    int16_t column;
};

struct Viewport {
    PSDict dict;         // the view is also a dictionary for the script
    TextBuffer* buffer;  // none while the record is in the pool
    Viewport* next;      // next view of the buffer, or next pooled record
    TextPos cursor;
    TextPos origin;       // top line, left column
    TextPos regionstart;  // the selection; empty unless end is after start
    TextPos regionend;
    int32_t rows;  // visible text cells
    int16_t columns;
    int32_t painted[6];  // origin line, column, region start line, column, end line, column
    TextPos xstart;      // the X region; empty unless end is after start
    TextPos xend;
    int32_t winwidth;
    int32_t winheight;
    int32_t rect[4];        // placement given at attach, kept for the shell
    PSDictEntry* dictbody;  // the entry block allocated at attach
    TeXEdit* window;        // the text window showing this view, or none
};

// A view on the buffer with a dictionary of entries slots, at the front of
// the buffer's view list; none when memory ran out.
Viewport* buf_attachview(TextBuffer* buffer, int entries);

// 1 when the view is not none, has a buffer and is on its view list.
int buf_isview(const Viewport* view);

// Unlinks the view and returns its record to the pool: 0 done, 1 the view
// has no buffer, 2 the buffer does not list it. The window is not touched.
int buf_detachview(Viewport* view);

// The shell's services for views with windows. close_window closes the
// window's page, whose destruction detaches the view; it returns 0 when it
// could not. repaint asks for rows [first, first+count) of the window to be
// repainted, count 0 meaning the whole window.
struct ViewWindowHooks {
    int (*close_window)(Viewport* view);
    void (*repaint)(Viewport* view, int first_row, int row_count);
};
void buf_SetViewWindowHooks(const ViewWindowHooks& hooks);
int buf_closeviewwindow(Viewport* view);

// Position adjustment after an insertion at (line, column) that added
// lines_added line breaks and moved the text after it by column_change.
void buf_adjustinsert(TextBuffer* buffer, int line, int column, int lines_added, int column_change);
// ... and after deleting the text from (line1, column1) to (line2, column2).
void buf_adjustdelete(TextBuffer* buffer, int line1, int column1, int line2, int column2);
// ... after a re-wrap joined line with the next one (line had length
// join_column before the join) or split it at the blank at split_column.
void buf_adjustjoin(TextBuffer* buffer, int line, int join_column);
void buf_adjustsplit(TextBuffer* buffer, int line, int split_column);
// The same for one position.
void buf_movejoin(TextPos& position, int line, int join_column);
void buf_movesplit(TextPos& position, int line, int split_column);

// Keeps the cursor inside the visible area less the scroll margins.
Viewport* buf_aligncursor(Viewport* view);

// Scroll margins in rows and columns.
extern int buf_scrollrows;
extern int buf_scrollcolumns;

// Asks the views' windows to repaint lines first..last of an edit that
// added lines_added lines (negative when lines went away).
void buf_redrawlines(TextBuffer* buffer, int first, int last, int lines_added);
