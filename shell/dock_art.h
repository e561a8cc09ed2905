// The frame's pane decorations (captions, their buttons, borders, sashes),
// drawn by wxAuiManager on the frame itself. Its paint handler draws every
// part whatever the paint's update region, and on GTK the frame gets a
// paint for each child window that repaints (the source view after every
// key): each part's caption text was shaped again for nothing. This art
// draws, during a paint, only the parts that meet the update region.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>

class UpdatedPartsDockArt : public wxAuiDefaultDockArt {
public:
    void DrawSash(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override;
    void DrawBackground(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) override;
    void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
                     wxAuiPaneInfo& pane) override;
    void DrawGripper(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override;
    void DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override;
    void DrawPaneButton(wxDC& dc, wxWindow* window, int button, int button_state, const wxRect& rect,
                        wxAuiPaneInfo& pane) override;
};

// False for a part a paint of the window need not draw: a paint DC's
// drawing outside the rectangles the paint is clipped to never shows (on
// GTK those, not wxWidgets' update region, their bounding box). Any other
// DC (the manager's own repaint after a layout change) draws every part.
bool Dock_Part_Needed(const wxDC& dc, const wxWindow* window, const wxRect& rect);

// The frame's pane manager. On GTK the frame paints under every child that
// repaints (the source view after each key), and making the paint's DC
// asks GTK's style for the frame's font and colours: a paint whose clip
// meets none of the pane parts (every drawing the manager does is a part's)
// is left without a DC and without drawing.
class FramePanes : public wxAuiManager {
public:
    explicit FramePanes(wxWindow* managed = nullptr, unsigned int flags = wxAUI_MGR_DEFAULT);

private:
    void OnFramePaint(wxPaintEvent& event);
};
