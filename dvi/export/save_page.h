// One page of the preview's document saved as an image file, drawn by the
// screen's painter at a zoom or a resolution, optionally cropped to its
// ink; the link rectangles drawn on it are kept for the script
// (PageImageLinksForAll).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

// Page page (0-based) at zoom z, or at z dots per inch when z is above
// 20, into path (PNG, or the format its extension names); with crop the
// image is cut to the box of pixels that differ from the page colour.
// 1 when saved, 0 otherwise.
int App_SavePage(int page, float zoom_or_dpi, int crop, const char* path);

struct SavedLink {
    int kind;        // 4 for an href anchor
    int64_t offset;  // of its special
    int x0, y0, x1, y1;
};
// The links of the last saved page, in the saved image's pixels.
const std::vector<SavedLink>& Saved_Page_Links();
int Saved_Page();
// Hands each of them to visit with the text of its special (one that
// cannot be read is reported and skipped); a non-zero result of visit
// ends the walk and is returned.
int32_t Saved_Page_LinksForAll(int32_t (*visit)(void* context, const char* text, int kind, int offset, int x0,
                                                int y0, int x1, int y1),
                               void* context);

struct CropBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Saves the image cropped to the smallest box holding every pixel that
// differs from background (0xRRGGBB); an image without such pixels
// becomes its top-left pixel. The box goes to *box. 1 when saved.
int Save_Bitmap(cairo_surface_t* image, const char* path, uint32_t background, CropBox* box);
