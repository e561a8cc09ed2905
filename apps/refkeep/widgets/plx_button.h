// "PLX:Button": a flat push button painted from its face text (see
// owner_button.h). It shows a raised edge while the pointer is over it and
// a sunken one while pressed; releasing the mouse inside sends wxEVT_BUTTON
// with the control's id, releasing outside sends nothing. A double click
// acts as two clicks.
#pragma once

#include <wx/control.h>

class PLXButton : public wxControl {
public:
    PLXButton(wxWindow* parent, wxWindowID id, const wxString& face,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    bool IsPressed() const { return pressed_; }
    // The state the face is painted in (kFacePressed, kFaceResting, kFaceRaised).
    int PaintState() const;
    // Sets the pressed state and repaints, as a program may do.
    void SetPressed(bool pressed);
    void SetLabel(const wxString& face) override;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent&);
    void OnEnter(wxMouseEvent&);
    void OnLeave(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);

    bool pressed_ = false;
    bool mouse_down_ = false;
    bool hot_ = false;  // the pointer is over the button
};
