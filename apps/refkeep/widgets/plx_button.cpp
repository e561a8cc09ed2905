/*
 * Runs a push button on three flags: one for the pressed look, one for a mouse press begun here
 * and one for the pointer being over it. The mouse handlers change the flags and ask for a
 * repaint; PaintState turns them into the state that DrawOwnerButton paints.
 */
#include "apps/refkeep/widgets/plx_button.h"

#include <wx/dcbuffer.h>

#include "apps/refkeep/widgets/owner_button.h"
#include "apps/refkeep/widgets/xp_themes.h"

PLXButton::PLXButton(wxWindow* parent, wxWindowID id, const wxString& face, const wxPoint& pos,
                     const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS)
{
    // wxAutoBufferedPaintDC in OnPaint needs this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::SetLabel(face);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &PLXButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &PLXButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &PLXButton::OnLeave, this);
    Bind(wxEVT_MOTION, &PLXButton::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &PLXButton::OnLeftDown, this);
    // The toolkit sends the second press of a double click as this event instead of a left down.
    Bind(wxEVT_LEFT_DCLICK, &PLXButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PLXButton::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PLXButton::OnCaptureLost, this);
}

int PLXButton::PaintState() const
{
    // With no_themes cleared the state is never resting, so framed faces keep their frame.
    if (!XPTheme.no_themes) return pressed_ ? kFacePressed : kFaceRaised;
    if (mouse_down_) return pressed_ ? kFacePressed : kFaceResting;
    if (pressed_) return kFacePressed;
    return hot_ ? kFaceRaised : kFaceResting;
}

void PLXButton::SetPressed(bool pressed)
{
    pressed_ = pressed;
    Refresh(false);
}

void PLXButton::SetLabel(const wxString& face)
{
    wxControl::SetLabel(face);
    Refresh(false);
}

wxSize PLXButton::DoGetBestSize() const { return FromDIP(wxSize(28, 28)); }

void PLXButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DrawOwnerButton(this, dc, PaintState());
}

void PLXButton::OnEnter(wxMouseEvent&)
{
    hot_ = true;
    Refresh(false);
}

void PLXButton::OnLeave(wxMouseEvent&)
{
    // mouse_down_ stays set, so OnMotion can press the button again when the pointer comes back.
    if (mouse_down_) {
        SetPressed(false);
        return;
    }
    hot_ = false;
    Refresh();
}

void PLXButton::OnMotion(wxMouseEvent& event)
{
    bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (mouse_down_) {
        if (inside != pressed_) SetPressed(inside);
    } else if (inside != hot_) {
        hot_ = inside;
        Refresh();
    }
}

void PLXButton::OnLeftDown(wxMouseEvent&)
{
    pressed_ = mouse_down_ = true;
    // The capture brings motion and release events here even when the pointer is outside.
    if (!HasCapture()) CaptureMouse();
    Refresh(false);
}

void PLXButton::OnLeftUp(wxMouseEvent& event)
{
    if (HasCapture()) ReleaseMouse();
    // A release without a press begun here, or after the capture was lost, sends nothing.
    if (!mouse_down_) return;
    mouse_down_ = false;
    bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    hot_ = inside;
    Refresh();
    if (!inside) return;
    // Cleared before the event goes out, so a handler finds IsPressed() false.
    pressed_ = false;
    wxCommandEvent command(wxEVT_BUTTON, GetId());
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void PLXButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    mouse_down_ = pressed_ = false;
    Refresh();
}
