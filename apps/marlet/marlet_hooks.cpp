/*
 * Connects the editor's window requests to AttachWindow and CloseWindow and installs the shell's
 * editor questions.
 */
#include "apps/marlet/marlet_hooks.h"

#include "apps/marlet/marlet_frame.h"
#include "shell/editor_hooks.h"
#include "shell/gui/editor_questions.h"

namespace marlet {

void InstallHooks() {
    Shell_InstallEditorHooks(AttachWindow, CloseWindow);
    Shell_InstallEditorQuestions();
}

}  // namespace marlet
