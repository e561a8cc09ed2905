// Marlet's arrangement of the shell's main frame: the "Sources" notebook
// fills the centre, the console docks below, the outline waits hidden on
// the left, and there is no preview and no "Working" notebook. Pages are
// editor views; closing one asks the script ("CloseView"), and the view
// of the selected page is the one viewless events run for.
#pragma once

#include <cstdint>

class MyFrame;
struct Viewport;

namespace marlet {

// Lays the panes out and connects the notebook's page events and the
// frame's CTRL+TAB.
void ArrangeFrame(MyFrame* frame);

// The view of the selected "Sources" page; none without a frame, a page,
// or when the page is no text view.
Viewport* GetCurrentEditor();

// Makes the selected page's view current and refreshes the status bar;
// with status_text the buffer's file name goes into field 7 as well.
void ActivateSelectedPage(bool status_text);

// The editor's request for a view's window (rect in the view first).
// Places below 10 count as 20 above; 20..29 become a selected, focused
// "Sources" page; 30..39 ask for "Working", which Marlet lacks. 1 from
// place 20 on (after an error box too), 0 below it.
int AttachWindow(Viewport* view, const int32_t rect[4], int place);

// The editor's close of a view's window: the page goes and the selected
// page's view becomes the one viewless events run for. 1 when it went.
int CloseWindow(Viewport* view);

}  // namespace marlet
