// The engine's reading of a buffer, served off the GUI thread. Each line
// the engine reads through Input_Line is a round trip to the GUI thread,
// which answers between its rounds of window events: a document's first
// window of text (hundreds of lines) waited for every paint and key of the
// program in between, and for all of the window's first paints as the
// program starts. The line asked for is read there with the lines after
// it, up to a window's worth; the engine's next lines come from that copy
// on its own thread, for as long as that buffer has not been edited since
// the copy was taken (and no buffer was destroyed): after an edit, the
// lines are read from the buffer again, so that an edit made before the
// engine reads a line is what it reads. The engine's own outputs (the
// console, its files) leave the copy standing.
#pragma once

#include "dvi/dvibuf.h"

namespace TeXLink {

// Input_Line as the engine calls it, from any thread.
int Read_Ahead_Line(TeXFileRec* file, char* destination, int size);

// On the GUI thread, before the engine reads the buffer (a TextBuffer):
// its first window of lines, read ahead.
void Read_Ahead_From_Start(void* buffer);

}  // namespace TeXLink
