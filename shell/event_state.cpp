/*
 * Holds the shared event state and two hook tables, whose slots are null until set. A setter
 * replaces its whole table, so changing one slot means copying the table first.
 */
#include "shell/event_state.h"

ShellEventState Shell_Events{};

namespace {
ShellWindowHooks window_hooks{};
ShellPreviewLink preview_link{};
}  // namespace

void Shell_SetWindowHooks(const ShellWindowHooks& hooks) { window_hooks = hooks; }
const ShellWindowHooks& Shell_WindowHooks() { return window_hooks; }
void Shell_SetPreviewLink(const ShellPreviewLink& link) { preview_link = link; }
const ShellPreviewLink& Shell_PreviewLink() { return preview_link; }
