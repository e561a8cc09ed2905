// What the page renderers (psrender, dvirender) share around the
// interpreter: where their prologs and kernel files are found, how the
// kernel's messages reach the terminal, and the blank page.
#pragma once

#include <string>

#include "graphics/drivers/gdi/device_context.h"

// The command line of a page renderer, as gs takes its options ("-r300"
// or "-r 300"): -r DPI, -p PAGE, -o OUT and one FILE; with `page_size`
// also -g WIDTHxHEIGHT (pixels) and --aa.
struct RenderOptions {
    double dpi = 72;
    int width = 0, height = 0;  // pixels; 0: from the page
    int page = 1;
    bool antialias = false;
    std::string out, file;
};
bool Render_ParseOptions(int argc, char** argv, bool page_size, RenderOptions* options);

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
