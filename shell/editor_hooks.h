// The editor and text-view hooks a program with source pages installs:
// they reach its frame, the update step and the script. Each program
// places page windows by its own rules: attach_window makes a view's page
// window in the notebook that place names, close_window closes it and
// says whether the page went.
#pragma once

#include <cstdint>

struct Viewport;

void Shell_InstallEditorHooks(int (*attach_window)(Viewport* view, const int32_t rect[4], int place),
                              int (*close_window)(Viewport*));
