// What the preview's pages need of the program before any window shows
// them: the display device of the Windows-style driver, TeX fonts found
// through Lokadis, the table of DVI specials, the picture reader, and the
// shell's script procedures and events. A program that draws pages
// without a window (a console-mode export) installs these alone.
#pragma once

void Shell_InstallPreviewServices();
