// The system clipboard of the wx programs for the editor's clipboard
// transfer. Needs a running wx application (GTK's clipboard lives on the
// GUI thread).
#pragma once

#include "editor/clipboard.h"

// The access over wxTheClipboard, as Clipboard_SetAccess takes it.
const ClipboardAccess* Clipboard_WxAccess();
