/*
 * Paints a control from its label text: the first character picks the kind of painting and, by its
 * case, whether there is a frame, and the rest is that kind's argument. DrawOwnerButton first lays
 * down the ground, either the native frame or a plain fill with a bevelled edge where one is due,
 * then paints the face on top. The shared XPTheme.drawn_by_theme is set anew in each call and
 * decides how far the framed colour and 'S' text faces are inset.
 */
#include "apps/refkeep/widgets/owner_button.h"

#include <wx/renderer.h>
#include <wx/settings.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "apps/refkeep/report_message.h"
#include "apps/refkeep/widgets/bitmap_face.h"
#include "apps/refkeep/widgets/xp_themes.h"

namespace {

std::string face_of(wxWindow* control)
{
    std::string text = control->GetLabel().utf8_string().substr(0, 1023);
    return text.substr(0, text.find('\n'));
}

// Native frame for a framed face in a non-resting state; true when drawn.
bool draw_theme_frame(wxWindow* control, wxDC& dc, const wxRect& rect, int state)
{
    int flags = 0;
    if (state < 0) {
        flags |= wxCONTROL_PRESSED;
    } else {
        if (control->HasFocus()) flags |= wxCONTROL_ISDEFAULT;
        // A mouse capture shows as the current look only when no_themes has been cleared.
        if (!XPTheme.no_themes && control->HasCapture()) flags |= wxCONTROL_CURRENT;
        if (!control->IsEnabled()) flags |= wxCONTROL_DISABLED;
    }
    wxRendererNative::Get().DrawPushButton(control, dc, rect, flags);
    return true;
}

void fill(wxDC& dc, const wxRect& rect, const wxColour& colour)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
}

// The bevelled edge of a framed face: raised or sunken, two pixels deep.
void draw_edge(wxDC& dc, const wxRect& r, bool sunken)
{
    wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    wxColour darkest = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    wxColour top_outer = sunken ? dark : light, bottom_outer = sunken ? light : darkest;
    wxColour top_inner = sunken ? darkest : light, bottom_inner = sunken ? light : dark;
    int x0 = r.GetLeft(), y0 = r.GetTop(), x1 = r.GetRight(), y1 = r.GetBottom();
    // A wxDC line leaves out its end point, hence the extra + 1 and - 1. The bottom and right
    // lines are drawn last, so their colour takes the two corners they share with the left and top
    // lines.
    auto frame = [&](int inset, const wxColour& tl, const wxColour& br) {
        dc.SetPen(wxPen(tl));
        dc.DrawLine(x0 + inset, y1 - inset, x0 + inset, y0 + inset);
        dc.DrawLine(x0 + inset, y0 + inset, x1 - inset + 1, y0 + inset);
        dc.SetPen(wxPen(br));
        dc.DrawLine(x0 + inset, y1 - inset, x1 - inset, y1 - inset);
        dc.DrawLine(x1 - inset, y1 - inset, x1 - inset, y0 + inset - 1);
    };
    frame(0, top_outer, bottom_outer);
    frame(1, top_inner, bottom_inner);
}

void draw_shadowed_text(wxWindow* control, wxDC& dc, const wxRect& rect, const std::string& text)
{
    dc.SetFont(control->GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxString label = wxString::FromUTF8(text);
    dc.SetTextForeground(wxColour(0x00, 0x00, 0x7F));
    // The shadow goes first, one pixel down and to the right, so that the brighter text lies over
    // it.
    dc.DrawLabel(label, wxRect(rect.x + 1, rect.y + 1, rect.width, rect.height), wxALIGN_CENTER);
    dc.SetTextForeground(wxColour(0x00, 0x00, 0xFF));
    dc.DrawLabel(label, rect, wxALIGN_CENTER);
}

}  // namespace

int DrawOwnerButton(wxWindow* control, wxDC& dc, int state)
{
    wxRect rect(control->GetClientSize());
    std::string face = face_of(control);
    char kind = face.empty() ? '\0' : face[0];
    std::string argument = face.empty() ? "" : face.substr(1);
    bool framed = std::isupper(static_cast<unsigned char>(kind)) != 0;
    // Cleared first because the flag is shared between controls; a flat or resting face must not
    // inherit the value of the one painted before it.
    XPTheme.drawn_by_theme = false;

    if (framed && state != kFaceResting && XPTheme.themes_on)
        XPTheme.drawn_by_theme = draw_theme_frame(control, dc, rect, state);
    if (!XPTheme.drawn_by_theme) {
        fill(dc, rect, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        // A disabled or resting face stays without an edge here even when its letter is upper
        // case.
        if (framed && control->IsEnabled() && state != kFaceResting)
            draw_edge(dc, rect, state == kFacePressed);
    }

    switch (kind) {
    case 'B':
    case 'b': {
        wxRect r = kind == 'B' ? rect.Deflate(2) : rect;
        DrawBitmapFace(dc, r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(), argument,
                       !control->IsEnabled(), SystemColourRef(wxSYS_COLOUR_BTNFACE));
        return 1;
    }
    case 'C':
    case 'c': {
        int red = 0, green = 0, blue = 0;
        // Numbers that are missing or unreadable stay 0, so "255" alone paints pure red.
        std::sscanf(argument.c_str(), "%d,%d,%d", &red, &green, &blue);
        wxRect r = rect;
        // The native frame is given two more pixels of margin than the kit's own bevel.
        if (kind == 'C') r.Deflate(XPTheme.drawn_by_theme ? 5 : 3);
        fill(dc, r, wxColour(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                             static_cast<unsigned char>(blue)));
        return 1;
    }
    case 'S':
    case 'T':
    case 't': {
        wxRect r = rect;
        if (kind == 'S') r.Deflate(XPTheme.drawn_by_theme ? 4 : 2);
        draw_shadowed_text(control, dc, r, argument);
        return 1;
    }
    // An empty face ends here too, as its kind is the null character.
    default:
        ReportMessage("ERROR: Unknown OWNERDRAW Button: ", face.c_str());
        return 0;
    }
}
