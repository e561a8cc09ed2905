// What the page renderers (psrender, dvirender) share around the
// interpreter: where their prologs and kernel files are found, how the
// kernel's messages reach the terminal, and the blank page.
#pragma once

#include <string>

#include "graphics/drivers/gdi/device_context.h"

// An installed copy of texmf file `name` (found through Lokadis as "PS"),
// else the suite's own texmf/<folder>/<name>.
std::string Render_TexmfFile(const char* name, const char* folder);

// The kernel's file search: Lokadis, and for its VM files the suite's own
// texmf/VM/ when nothing is installed.
const char* Render_KernelFiles(const char* type, const char* name);

// The kernel's message hook: printed lines to stdout, errors to stderr,
// progress notes nowhere.
int Render_Messages(const char* text, const char* suffix);

// Paints the whole canvas white, whatever clip and matrix are set.
void Render_ErasePage(pellix::gdi::DeviceContext* canvas);

// True for an existing regular file.
bool Render_FileExists(const std::string& path);
