/*
 * Turns a button's label into the bitmap painted as its face. ButtonFaceFromLabel limits the
 * label, sets the button's mnemonic, keeps the first line and lets its first letter choose a
 * painter. The painters draw through a wxMemoryDC that must let go of its bitmap before the bitmap
 * is used further. Text and script faces are then masked with the colour they were cleared to. An
 * empty label, an unknown letter or an image that cannot be loaded gives the blank face made
 * beforehand.
 */
#include "shell/gui/button_face.h"

#include <algorithm>
#include <cstdio>

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "lokadis/lokadis.h"
#include "shell/gui/bitmap_files.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/plx_button.h"
#include "shell/gui/ps_dialog.h"

namespace {

// Counts the characters of the whole label, kind letter and later lines included, since the cut
// comes before the split into lines.
constexpr size_t MAX_LABEL = 4095;
constexpr int STYLE_TEXT_PLAIN = 0x100;
constexpr int STYLE_TEXT_RIGHT = 0x200;

void clear(wxBitmap& bitmap, const wxColour& colour) {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
}

// The image's colour key becomes transparency, so the button's own colour
// shows through.
wxBitmap with_mask(const wxBitmap& bitmap, const wxColour& key) {
    // A mask colour is set on a wxImage, hence the way there and back. Just exact matches become
    // transparent: an edge pixel blended with the key stays as it is.
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(key.Red(), key.Green(), key.Blue());
    return wxBitmap(image);
}

wxBitmap file_face(const wxString& label, wxString argument, int width, int height) {
    // The name ends at the first ';' or "...", so "open.png;x" and "open.png...x" both load
    // "open.png".
    argument = argument.BeforeFirst('\n').BeforeFirst(';');
    const int dots = argument.Find("...");
    if (dots != wxNOT_FOUND) argument.Truncate(dots);
    // The drive test reads the whole label, whose first character is the kind letter: in
    // "Bc:/x.png" the colon has index 2. The length test keeps that index in range.
    const bool path = (label.length() > 2 && label[2] == ':') || argument.StartsWith("/") ||
                      argument.StartsWith("\\");
    wxImage image;
    if (!Gui_LoadImage(argument, !path, &image)) {
        Gui_Post("ERROR: PLXButton Not found image: ", argument, LKD_KIND_WARNING);
        // An invalid bitmap makes the caller use its blank face.
        return wxBitmap();
    }
    image.SetMaskColour(GUI_MASK_GREY, GUI_MASK_GREY, GUI_MASK_GREY);
    // Up to 8 pixels too many in either direction are left alone. Beyond that the image shrinks to
    // the face less 4 pixels, in proportion: 80 x 40 on a face of 44 x 44 gives s = min(0.5, 1)
    // and an image of 40 x 20.
    if (image.GetWidth() > width + 8 || image.GetHeight() > height + 8) {
        const double s = std::min(static_cast<double>(width - 4) / image.GetWidth(),
                                  static_cast<double>(height - 4) / image.GetHeight());
        // On a face of 4 pixels or less s is zero or negative, and the lower bound still leaves
        // one pixel each way.
        image.Rescale(std::max(1, static_cast<int>(image.GetWidth() * s)),
                      std::max(1, static_cast<int>(image.GetHeight() * s)), wxIMAGE_QUALITY_HIGH);
    }
    return wxBitmap(image);
}

wxBitmap colour_face(const wxString& argument, int width, int height) {
    // Channels that sscanf cannot read stay 0, so "255,128" gives 255,128,0.
    int red = 0, green = 0, blue = 0;
    std::sscanf(argument.utf8_str().data(), "%d,%d,%d", &red, &green, &blue);
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(wxColour(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255))));
    // The brush fills the swatch and the DC's default black pen outlines it.
    dc.DrawRectangle(0, 0, width, height);
    // A bitmap must not stay selected in a DC while others use it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxBitmap text_face(PLXButton* button, const wxString& text, int width, int height) {
    // Serves as background and as mask key, so that just the text remains visible.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    wxBitmap bitmap(width, height);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(face));
        dc.Clear();
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetFont(button->GetFont());
        const long style = button->FaceStyle();
        // The plain style wins when both bits are set.
        if (style & STYLE_TEXT_PLAIN) {
            dc.SetTextForeground(wxColour(0, 0, 255));
            dc.DrawText(text, 0, 0);
        } else if (style & STYLE_TEXT_RIGHT) {
            dc.SetTextForeground(wxColour(0, 0, 255));
            // Text wider than the face gets a negative start and loses its left end: 50 pixels on
            // 40 start at -10.
            dc.DrawText(text, width - dc.GetTextExtent(text).x, 0);
        } else {
            // The dark copy goes first, one pixel right and down, and the bright copy over it
            // leaves a shadow.
            dc.SetTextForeground(wxColour(0, 0, 127));
            dc.DrawText(text, 1, 1);
            dc.SetTextForeground(wxColour(0, 0, 255));
            dc.DrawText(text, 0, 0);
        }
    }
    return with_mask(bitmap, face);
}

// The fonts of a script face are the labels of the dialog the button is
// on.
ButtonFontTable dialog_fonts(const PLXButton* button) {
    // A button whose parent is no PSDialog gets an empty table, and its script's font commands are
    // then reported as unspecified.
    const auto* dialog = dynamic_cast<const PSDialog*>(button->GetParent());
    if (!dialog) return nullptr;
    // The table holds the bare dialog pointer, so it must not be used after the dialog is gone.
    return [dialog](int number) { return dialog->Label(number); };
}

wxBitmap script_face(PLXButton* button, const wxString& script, int width, int height) {
    // Whatever the script draws in exactly this grey turns transparent along with the background.
    const wxColour grey(GUI_MASK_GREY, GUI_MASK_GREY, GUI_MASK_GREY);
    wxBitmap bitmap(width, height);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(grey));
        dc.Clear();
        dc.SetFont(button->GetFont());
        // The named buffer keeps the bytes alive through the drawing call.
        const wxCharBuffer bytes = script.mb_str(wxConvLibc);
        button->Draw_Page(&dc, 0, 0, width, height, bytes.data() ? bytes.data() : "",
                          wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE), dialog_fonts(button));
    }
    return with_mask(bitmap, grey);
}

}  // namespace

wxBitmap ButtonFaceFromLabel(PLXButton* button, const wxString& label, int width, int height) {
    // A bitmap needs at least one pixel each way, so zero and negative sizes become 1.
    width = std::max(1, width);
    height = std::max(1, height);
    wxString text = label.Left(MAX_LABEL);
    // The first '&' counts, even on a later line, as the cut to one line comes afterwards.
    // "T&Save" gives 'S'; a '&' at the very end, or none, gives 0.
    const int amp = text.Find('&');
    button->SetMnemonic(amp != wxNOT_FOUND && static_cast<size_t>(amp) + 1 < text.length()
                            ? static_cast<int>(text[amp + 1].GetValue())
                            : 0);
    text = text.BeforeFirst('\n');
    wxBitmap blank(width, height);
    clear(blank, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (text.empty()) return blank;
    const wxString argument = text.Mid(1);
    switch (static_cast<int>(wxTolower(text[0]))) {
    case 'b': {
        const wxBitmap face = file_face(label, argument, width, height);
        return face.IsOk() ? face : blank;
    }
    case 'c': return colour_face(argument, width, height);
    case 't': return text_face(button, argument, width, height);
    case 's': return script_face(button, argument, width, height);
    default: Gui_Post("ERROR: Unknown OWNERDRAW Button: ", text, LKD_KIND_PLAIN); return blank;
    }
}
