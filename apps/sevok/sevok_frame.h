// The viewer's arrangement of the shell's main frame: the preview fills the
// centre, the document outline docks on the left, the console waits hidden
// below; there are no source notebooks. Closing always asks the prolog
// ("Close"), keys that reach the frame become "KeyDown" events, and the
// preview works as a viewer's (no engine, no editor behind its pages).
#pragma once

class MyFrame;

namespace sevok {

void ArrangeFrame(MyFrame* frame);

// Inverse search: what the preview calls with the source place of a
// clicked character (1-based line and column); 1 when the place was sent.
using SourceSender = int (*)(const char* file, int line, int column);
void SetSourceSender(SourceSender sender);

}  // namespace sevok
