#include "shell/dock_art.h"

#include <wx/dcclient.h>

bool Dock_Part_Needed(const wxDC& dc, const wxWindow* window, const wxRect& rect) {
    if (!window || !dynamic_cast<const wxPaintDC*>(&dc)) return true;
    const wxRegion& update = window->GetUpdateRegion();
    return update.IsEmpty() || update.Contains(rect) != wxOutRegion;
}

void UpdatedPartsDockArt::DrawSash(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) {
    if (Dock_Part_Needed(dc, window, rect)) wxAuiDefaultDockArt::DrawSash(dc, window, orientation, rect);
}

void UpdatedPartsDockArt::DrawBackground(wxDC& dc, wxWindow* window, int orientation, const wxRect& rect) {
    if (Dock_Part_Needed(dc, window, rect)) wxAuiDefaultDockArt::DrawBackground(dc, window, orientation, rect);
}

void UpdatedPartsDockArt::DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
                                      wxAuiPaneInfo& pane) {
    if (Dock_Part_Needed(dc, window, rect)) wxAuiDefaultDockArt::DrawCaption(dc, window, text, rect, pane);
}

void UpdatedPartsDockArt::DrawGripper(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) {
    if (Dock_Part_Needed(dc, window, rect)) wxAuiDefaultDockArt::DrawGripper(dc, window, rect, pane);
}

void UpdatedPartsDockArt::DrawBorder(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) {
    if (Dock_Part_Needed(dc, window, rect)) wxAuiDefaultDockArt::DrawBorder(dc, window, rect, pane);
}

void UpdatedPartsDockArt::DrawPaneButton(wxDC& dc, wxWindow* window, int button, int button_state,
                                         const wxRect& rect, wxAuiPaneInfo& pane) {
    if (Dock_Part_Needed(dc, window, rect))
        wxAuiDefaultDockArt::DrawPaneButton(dc, window, button, button_state, rect, pane);
}
