// The GUI operators' bodies, in groups that the family joins by index.
#pragma once

#include "shell/gui/gui_call.h"

using GuiBody = int32_t (*)(const GuiCall& call);

struct GuiOp {
    int index;
    GuiBody body;
};

struct GuiOpGroup {
    const GuiOp* ops;
    int count;
};

GuiOpGroup Gui_MenuOps();
GuiOpGroup Gui_MessageOps();
GuiOpGroup Gui_WindowOps();
GuiOpGroup Gui_FileOps();
GuiOpGroup Gui_ChooserOps();
GuiOpGroup Gui_UtilityOps();
GuiOpGroup Gui_BarOps();
GuiOpGroup Gui_DialogOps();
GuiOpGroup Gui_SystemOps();
