#include "apps/marlet/marlet_hooks.h"

#include "apps/marlet/marlet_frame.h"
#include "shell/editor_hooks.h"

namespace marlet {

void InstallHooks() { Shell_InstallEditorHooks(AttachWindow, CloseWindow); }

}  // namespace marlet
