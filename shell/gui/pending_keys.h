// Keys typed before a context menu opens belong to no one: the menu was
// not there to take them, and once it closes they would reach the window
// as if typed after it. They are dropped, each one told.
#pragma once

// Reads the key events waiting for the program and drops them, posting
// "INFO: trackmenu flushed key: " with the key as a Windows message would
// carry it ("msg=%x, wParam=%x, lParam=%x") for each. Other waiting input
// (the mouse) goes on to its window as usual.
void Drop_Pending_Keys();
