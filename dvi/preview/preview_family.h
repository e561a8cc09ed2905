// The preview operator family ("TeXView_Operators"): the prolog sets the
// preview's colours, zoom, page cache, page layout, margins and
// magnification, and starts the exports and saved page images. Scrivla
// and Sevok register it unchanged.
#pragma once

#include "ps/exec.h"

extern const PSOpName TeXView_OpNames[];
int TeXView_Operators_Init();
int32_t TeXView_Operators(int index, PSExecFrame* frame, PSObject* object);
PSOpFamily TeXView_Family();

// The jobs the export and print machinery does for the family; an empty
// slot reports that the export is not available.
struct PreviewExportOps {
    // The pages from..to (by \count0, or by place with the physical flag)
    // with the writer's flags, into path; true when the job ended normally.
    bool (*export_pdf)(int from, int to, int flags, const char* path) = nullptr;
    bool (*export_svg)(int from, int to, int flags, const char* path) = nullptr;
    // One page as an image file: zoom, or resolution in dpi above 20.
    bool (*save_page_image)(int page, float zoom_or_dpi, bool crop, const char* path) = nullptr;
    // Each link rectangle the last saved image kept: its special's text,
    // kind, special offset and rectangle, handed to visit; a non-zero
    // result of visit ends the walk and is returned.
    int32_t (*links_for_all)(int32_t (*visit)(void* context, const char* text, int kind, int offset, int x0,
                                             int y0, int x1, int y1),
                             void* context) = nullptr;
};
void Set_Preview_Export_Ops(const PreviewExportOps& ops);
