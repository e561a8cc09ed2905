// Figures a page names that are not drawn, their space left blank: a
// figure in a form only another DVI driver draws (graphicx with its
// dvipdfmx option writes "pdf:image ... (fig.png)", which this reader has
// no handler for), or a file that is missing or no PostScript. The author
// is told which figure and what to do instead, in the messages and, while
// a preview listens, where the pages are shown.
#pragma once

#include <string>

// The notice for a special of such a figure ("Figure fig.png not drawn:
// ..." with the remedy); empty for any other special.
std::string DVI_Undrawn_Figure_Notice(const std::string& special);

// Who else hears a notice while pages are drawn (the preview's status
// bar); none: only the messages.
using DVI_Undrawn_Figure_Listener = void (*)(const std::string& notice);
void DVI_Set_Undrawn_Figure_Listener(DVI_Undrawn_Figure_Listener listener);

// Reports the notice: in the messages at `level` ("WARNING: ",
// "ERROR: "), and to the listener.
void DVI_Report_Undrawn_Figure(const std::string& notice, const char* level = "WARNING: ");
