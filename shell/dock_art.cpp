#include "shell/dock_art.h"

#include <cmath>

#include <wx/dcclient.h>
#ifdef __WXGTK3__
#include <cairo.h>
#endif

namespace {

#ifdef __WXGTK3__
// Whether rect meets the rectangles the paint's cairo context is clipped
// to: wxWidgets' update region is only their bounding box, which for a
// paint of two children far apart (the source view's row and the status
// bar after a key) covers every caption between them. False when the clip
// is not a list of rectangles.
bool clip_meets(cairo_t* cr, const wxRect& rect, bool* meets) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    const bool listed = list->status == CAIRO_STATUS_SUCCESS;
    *meets = false;
    for (int i = 0; listed && i < list->num_rectangles && !*meets; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
        const int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
        *meets = rect.Intersects(wxRect(x0, y0, x1 - x0, y1 - y0));
    }
    cairo_rectangle_list_destroy(list);
    return listed;
}
#endif

}  // namespace

FramePanes::FramePanes(wxWindow* managed, unsigned int flags) : wxAuiManager(managed, flags) {
    // Ahead of the manager's own paint handler, which makes the DC.
    Bind(wxEVT_PAINT, &FramePanes::OnFramePaint, this);
}

void FramePanes::OnFramePaint(wxPaintEvent& event) {
#ifdef __WXGTK3__
    const wxWindow* frame = GetManagedWindow();
    if (cairo_t* cr = frame ? frame->GTKPaintContext() : nullptr) {
        // The parts are drawn from the client area's origin.
        const wxPoint origin = frame->GetClientAreaOrigin();
        const int border = GetArtProvider()->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
        bool meets = false, listed = true;
        auto test = [&](wxRect rect) {
            rect.Offset(origin);
            if (listed && !meets) listed = clip_meets(cr, rect, &meets);
        };
        for (size_t i = 0; i < m_uiParts.GetCount(); ++i) {
            const wxAuiDockUIPart& part = m_uiParts.Item(i);
            const wxRect& r = part.rect;
            if (part.type == wxAuiDockUIPart::typeDock || part.type == wxAuiDockUIPart::typePane) {
                continue;  // not drawn: the docks' and panes' windows
            } else if (part.type == wxAuiDockUIPart::typePaneBorder) {
                // Lines along the edges of the pane's rectangle.
                test(wxRect(r.x, r.y, r.width, border));
                test(wxRect(r.x, r.GetBottom() + 1 - border, r.width, border));
                test(wxRect(r.x, r.y, border, r.height));
                test(wxRect(r.GetRight() + 1 - border, r.y, border, r.height));
            } else {
                test(r);
            }
        }
        if (listed && !meets) return;
    }
#endif
    event.Skip();
}

bool Dock_Part_Needed(const wxDC& dc, const wxWindow* window, const wxRect& rect) {
    if (!window || !dynamic_cast<const wxPaintDC*>(&dc)) return true;
#ifdef __WXGTK3__
    bool meets = false;
    if (cairo_t* cr = window->GTKPaintContext(); cr && clip_meets(cr, rect, &meets)) return meets;
#endif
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
