/*
 * Builds a bitmap button whose face is drawn from its label, and turns right clicks into button
 * commands. The constructor first works out how much room the toolkit needs around the image.
 * FaceSize subtracts that from the window's size, and faces are drawn to the result, both at
 * construction and when the label changes.
 */
#include "shell/gui/plx_button.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "lokadis/lokadis.h"
#include "shell/gui/button_face.h"
#include "shell/shell_post.h"

namespace {

constexpr int RIGHT_CLICK_OFFSET = 500;

bool raised(const wxString& label) { return !label.empty() && wxIsupper(label[0]) && label[0] != 'S'; }

// Linear mix: t = 1 gives a, t = 0 gives b.
int blend_channel(int a, int b, double t) { return std::clamp(static_cast<int>((a - b) * t + b), 0, 255); }

// The face on a highlighted ground, shown under the mouse.
wxBitmap hover_face(const wxBitmap& face) {
    wxBitmap hover(face.GetWidth(), face.GetHeight());
    wxMemoryDC dc(hover);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetBrush(wxBrush(BlendColour(highlight, 170)));
    dc.SetPen(wxPen(highlight, 1));
    dc.DrawRectangle(0, 0, face.GetWidth(), face.GetHeight());
    // Drawn last and with its mask, so the highlight shows only where the face is transparent.
    dc.DrawBitmap(face, 0, 0, true);
    // The bitmap must be released from the DC before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return hover;
}

}  // namespace

wxBEGIN_EVENT_TABLE(PLXButton, wxBitmapButton)
    EVT_MOUSE_EVENTS(PLXButton::OnMouseEvent)
wxEND_EVENT_TABLE()

PLXButton::PLXButton(wxWindow* parent, int id, const wxString& label, const wxPoint& position, const wxSize& size,
                     long style)
    : wxBitmapButton(parent, id, wxBitmap(std::max(1, size.x), std::max(1, size.y)), position, size,
                     style | (raised(label) ? 0 : wxBORDER_NONE)),
      decoration_(4, 4), style_(style), corner_font_(*wxSMALL_FONT), label_(label) {
    // A raised button is the toolkit's own, with the padding and frame its
    // theme gives (far more than the few pixels of a classic button): the
    // best size for the image it holds now tells how much.
    if (raised(label)) {
        // The image is still the blank one given to the base class. If it is 40 by 20 and the best
        // size is 56 by 30, the decoration is 16 by 10.
        const wxBitmap image = GetBitmapLabel();
        decoration_ = GetBestSize() - image.GetSize();
        decoration_.IncTo(wxSize(0, 0));
    }
    SetLabel(label);
    // Needs the final decoration_, so it comes after the measuring above.
    const wxSize face = FaceSize();
    const wxBitmap bitmap = ButtonFaceFromLabel(this, label, face.x, face.y);
    SetBitmapLabel(bitmap);
    if (!raised(label)) SetBitmapCurrent(hover_face(bitmap));
    SetCursor(wxCursor(wxCURSOR_HAND));
}

wxSize PLXButton::FaceSize() const {
    const wxSize size = GetSize();
    // At least one pixel each way, since a bitmap cannot have a size of zero.
    return wxSize(std::max(1, size.x - decoration_.x), std::max(1, size.y - decoration_.y));
}

void PLXButton::SetFaceLabel(const wxString& label) {
    label_ = label;
    SetLabel(label);
    const wxSize face = FaceSize();
    SetBitmapLabel(ButtonFaceFromLabel(this, label, face.x, face.y));
}

void PLXButton::OnMouseEvent(wxMouseEvent& event) {
    if (event.RightDown()) {
        Shell_Post("INFO: PLXButton::OnMouseEvent ", "RBUTTONDOWN", LKD_KIND_RUN);
        return;
    }
    if (event.RightUp()) {
        Shell_Post("INFO: PLXButton::OnMouseEvent ", "RBUTTONUP", LKD_KIND_RUN);
        // A button with id 12 sends 512, so ids within one parent must leave that range free.
        wxCommandEvent click(wxEVT_BUTTON, GetId() + RIGHT_CLICK_OFFSET);
        click.SetEventObject(this);
        ProcessWindowEvent(click);
        return;
    }
    // Passes other mouse events on; without this the toolkit's button would get no left clicks.
    event.Skip();
}

wxColour BlendColour(const wxColour& base, int percent) {
    if (percent == 100) return base;
    // Beyond the range the result stays pure: 250 counts as 200, where t is 0 and the colour is
    // white.
    percent = std::clamp(percent, 0, 200);
    if (percent > 100) {
        // At 170 percent t is 0.3, so a channel of 100 becomes 208.
        const double t = 1.0 - (percent - 100) / 100.0;
        return wxColour(blend_channel(base.Red(), 255, t), blend_channel(base.Green(), 255, t),
                        blend_channel(base.Blue(), 255, t));
    }
    const double t = 1.0 + (percent - 100) / 100.0;
    return wxColour(blend_channel(base.Red(), 0, t), blend_channel(base.Green(), 0, t),
                    blend_channel(base.Blue(), 0, t));
}
