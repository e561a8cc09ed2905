// The tools that put something of the preview on the clipboard: the copy
// tool (the selection's typeset text) and the snapshot tool (a rectangle
// of the window as a picture).
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>

#include "dvi/preview/copy_text.h"
#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/texview.h"

namespace {

constexpr int BOX_OK_INFORMATION = 0x40;
constexpr int BOX_OK_ERROR = 0x10;

// Messages go through the shell's hook; when none is set they are dropped, and the caller learns
// the outcome from the return value alone.
void box(const char* text, const char* caption, int type) {
    if (Preview.shell.message_box) Preview.shell.message_box(text, caption, type);
}

}  // namespace

// Without an active selection this returns false and shows no message. The text is built before
// the clipboard is opened, so the clipboard is held only for the hand-over.
bool TeXView::Copy_SelectedText_To_Clipboard() {
    const PreviewSelection& selection = Preview_Selection();
    if (!selection.active) return false;
    const std::string text =
        Stop_Points_Text(Preview_Stops(), selection.first, selection.last, Preview_Character_Map());
    if (!wxTheClipboard->Open()) {
        box("Clipboard Locked by another application.\n Try again later.", "Scrivla - Copy Tool - Error",
            BOX_OK_ERROR);
        return false;
    }
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.data(), text.size())));
    wxTheClipboard->Close();
    box("The selected text has been copied into the Clipboard.", "Scrivla - Copy Tool", BOX_OK_INFORMATION);
    return true;
}

int TeXView::Snapshot(const TrackToolState& state) {
    // The drag may run in any direction: from (50, 40) to (20, 10) gives left 20, top 10 and a
    // size of 30 by 30, with column 50 and row 40 left out.
    const int left = std::min(state.x, state.start_x), top = std::min(state.y, state.start_y);
    const int w = std::abs(state.x - state.start_x), h = std::abs(state.y - state.start_y);
    // A click without a drag, or a drag straight along one axis, has no area and ends without a
    // message.
    if (w <= 0 || h <= 0) return 0;
    const PixelImage shown = ComposedImage();
    wxImage picture(w, h);
    if (!shown.data || !picture.IsOk()) {
        box("Capturing Bitmap can't be created.\n Try to select more narrow area.", "Scrivla - Snapshot Tool - Error",
            BOX_OK_ERROR);
        return 0;
    }
    // What the window shows, outside it black.
    unsigned char* out = picture.GetData();
    // wxImage keeps its rows packed at three bytes a pixel, so out runs on from row to row without
    // a skip.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, out += 3) {
            const int sx = left + x, sy = top + y;
            uint32_t pixel = 0;
            // The rectangle may reach past the window; this test keeps the read inside the image,
            // and pixel stays 0 elsewhere.
            if (sx >= 0 && sy >= 0 && sx < shown.width && sy < shown.height)
                std::memcpy(&pixel, shown.data + static_cast<size_t>(sy) * shown.stride + 4 * sx, 4);
            // Red, green and blue come from the low 24 bits: 0x336699 gives 0x33, 0x66, 0x99. The
            // top byte is dropped.
            out[0] = pixel >> 16 & 0xFF;
            out[1] = pixel >> 8 & 0xFF;
            out[2] = pixel & 0xFF;
        }
    if (!wxTheClipboard->Open()) {
        box("Clipboard Locked by another application.\n Try again later.", "Scrivla - Snapshot Tool - Error",
            BOX_OK_ERROR);
        return 0;
    }
    wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
    wxTheClipboard->Close();
    box("The selected area has been copied into the Clipboard.", "Scrivla - Snapshot Tool", BOX_OK_INFORMATION);
    return 1;
}
