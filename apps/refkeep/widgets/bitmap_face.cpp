/*
 * Paints bitmap faces onto a device context. DrawBitmapFace parses the argument, takes the decoded
 * bitmap from ReadBMP, gets the source and target rectangles from PlaceFace and the colours from
 * FacePalette, then copies the pixels into a wxImage, scales it if the sizes differ and draws it.
 * MenuBitmapFace takes the same path with a bitmap of its own as the target.
 */
#include "apps/refkeep/widgets/bitmap_face.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "apps/refkeep/widgets/face_layout.h"
#include "apps/refkeep/widgets/xp_themes.h"
#include "lokadis/lokadis.h"

ColourRef SystemColourRef(int wx_system_colour)
{
    wxColour c = wxSystemSettings::GetColour(static_cast<wxSystemColour>(wx_system_colour));
    return RGBColour(c.Red(), c.Green(), c.Blue());
}

int DrawBitmapFace(wxDC& dc, int left, int top, int right, int bottom, const std::string& argument,
                   bool disabled, ColourRef background)
{
    FaceOptions options = ParseFaceArgument(argument);
    const BMPCacheEntry* entry = ReadBMP(options.name.c_str(), options.key);
    if (!entry) return 0;
    // A negative height only marks rows stored top-down; Pixel deals with the order, so placement
    // needs just the magnitude.
    int height = entry->header.height < 0 ? -entry->header.height : entry->header.height;
    FacePlacement p = PlaceFace(entry->header.width, height, options, left, top, right, bottom);
    if (p.src_width <= 0 || p.src_height <= 0 || p.dst_width <= 0 || p.dst_height <= 0) return 0;

    auto palette = FacePalette(*entry, disabled, background, XPTheme.drawn_by_theme,
                               SystemColourRef(wxSYS_COLOUR_BTNFACE),
                               SystemColourRef(wxSYS_COLOUR_BTNSHADOW));
    wxImage image(p.src_width, p.src_height);
    // wxImage keeps three bytes a pixel, red first, in rows from the top without padding, so one
    // running pointer is enough.
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < p.src_height; ++y) {
        for (int x = 0; x < p.src_width; ++x) {
            PaletteEntry c = entry->Pixel(p.src_x + x, p.src_y + y, palette.data());
            *rgb++ = c.red;
            *rgb++ = c.green;
            *rgb++ = c.blue;
        }
    }
    if (p.dst_width != p.src_width || p.dst_height != p.src_height)
        image.Rescale(p.dst_width, p.dst_height, wxIMAGE_QUALITY_HIGH);
    // Over a native frame the key colour (now white) lets the frame show
    // through, as an AND of the face with the background would.
    if (XPTheme.drawn_by_theme) image.SetMaskColour(255, 255, 255);
    dc.DrawBitmap(wxBitmap(image), p.dst_x, p.dst_y, XPTheme.drawn_by_theme);
    return 1;
}

wxBitmap MenuBitmapFace(const std::string& argument)
{
    std::string name = argument.substr(0, argument.find(';'));
    // Looked up before drawing, so that a missing file gives an invalid bitmap and not a blank
    // white one.
    if (!LKDearch("Bitmap", name.c_str())) return wxBitmap();
    // The check-mark area of a menu item is a small icon.
    wxSize size(wxSystemSettings::GetMetric(wxSYS_SMALLICON_X),
                wxSystemSettings::GetMetric(wxSYS_SMALLICON_Y));
    if (size.x <= 0 || size.y <= 0) size = wxSize(16, 16);
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The edges are inclusive: a 16 by 16 icon runs from 0 to 15. A file that is found but cannot
    // be drawn leaves the icon white.
    DrawBitmapFace(dc, 0, 0, size.x - 1, size.y - 1, argument, false, 0xFFFFFFFF);
    // The bitmap must be released from the DC before the caller can use it freely.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
