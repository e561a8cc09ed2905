// Following a link of the page: the html: anchor text of a display item
// ("html:<a href=...>", "<a do=...>", "<a name=...>"). A link inside the
// document jumps to its label at once; anything that would start a
// program (a web address, a file, a run: or file: link, a command line)
// comes from the document, so the user is asked first, and what is
// started gets the link as one argument, never through a shell. The
// script's "HyperShell" (target -> bool) sees an outside target first (a
// file as its path from the document's folder) and may take it itself;
// "CallEditor" gets a command for the editor (after the user said yes)
// and "$DefineBookMark" the name of a label anchor.
#pragma once

#include <string>
#include <vector>

// Starts a program from an argument vector, detached; false when it
// cannot be started.
using LinkLauncher = bool (*)(const std::vector<std::string>& argv);
// Replaces the launcher (tests record instead of starting); returns the
// one before. None puts the desktop's opener back.
LinkLauncher Set_Link_Launcher(LinkLauncher launcher);

// Follows the link of an html: special text. Always 0.
int DVI_HyperLink(const char* special_text);

struct DisplayItem;
// The link under the last right press (none: forgotten), its text cut to
// 256 bytes; the script asks for it from a context menu.
void Remember_Right_Link(const DisplayItem* item);
// Its text ("" when none) and kind (0 when none).
const std::string& Right_Link_Text(int* kind);
