// How the editor and the text view reach Marlet's frame, the update step
// and the script: attaching and closing page windows, repainting, the
// status bar, the caret anchor and the exit operator.
#pragma once

namespace marlet {

void InstallHooks();

}  // namespace marlet
