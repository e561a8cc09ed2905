// The TeX engine link as the word processor uses it: the TeX operator
// family with the shell's own start, which connects the link's callbacks to
// the shell (status bar, script events, the current view) and the update
// step to the link.
#pragma once

#include "ps/exec.h"

// The TeX family for the family table; its init resets the control-text
// code mappings and installs the hooks below.
PSOpFamily TeX_Link_Family();

// Connects the engine link to the shell; run by the family's init.
void Install_TeX_Link_Hooks();
