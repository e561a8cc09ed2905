/*
 * Draws the tree's images into a new list that belongs to the caller. The order of the names fixes
 * the image numbers that tree nodes use.
 */
#include "apps/guidara/ui/tree_images.h"

#include "apps/guidara/report.h"
#include "apps/refkeep/widgets/bitmap_face.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace guidara {

wxImageList* MakeTreeImages() {
    constexpr int kSize = 16;
    auto* images = new wxImageList(kSize, kSize, false, 4);
    // The list has no masks, so the images are filled with the list background to blend in.
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);
    ColourRef key_as = RGBColour(background.Red(), background.Green(), background.Blue());
    int loaded = 0;
    for (const char* name : {"NoDoc", "NoKeys", "Unused", "Used"}) {
        wxBitmap bitmap(kSize, kSize);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        loaded += DrawBitmapFace(dc, 0, 0, kSize - 1, kSize - 1, name, false, key_as);
        // Releases the bitmap, which must not be used while selected into the DC.
        dc.SelectObject(wxNullBitmap);
        images->Add(bitmap);
    }
    if (loaded < 4)
        ReportMessage("ERROR: ", "unloaded some bitmaps");
    return images;
}

}  // namespace guidara
