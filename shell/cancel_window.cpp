#include "shell/cancel_window.h"

#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "lokadis/lokadis.h"
#include "shell/shell_post.h"

namespace {

constexpr int CANCEL_TIMER_ID = 5;
const char* const TITLE = "TeX is hanging. Click here to resume it.";

}  // namespace

const char* const CancelWindow::INTERRUPTED_TEXT = "TeX interrupted";

wxBEGIN_EVENT_TABLE(CancelWindow, wxPopupWindow)
    EVT_TIMER(CANCEL_TIMER_ID, CancelWindow::OnTimer)
    EVT_PAINT(CancelWindow::OnPaint)
    EVT_LEFT_DOWN(CancelWindow::OnLeftDown)
    EVT_LEFT_UP(CancelWindow::OnLeftUp)
wxEND_EVENT_TABLE()

CancelWindow::CancelWindow(wxWindow* owner)
    : wxPopupWindow(owner, wxBORDER_RAISED), owner_(owner), timer_(this, CANCEL_TIMER_ID) {
    SetName(TITLE);
    SetSize(WIDTH, HEIGHT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetCursor(wxCursor(wxCURSOR_HAND));
    while (!timer_.Start(CancelTicker::TICK_MS)) {
        wxMessageDialog box(owner, "Problem in resetting timer", "Cancel Button", wxOK | wxCANCEL | wxICON_ERROR);
        box.SetOKCancelLabels("Retry", "Cancel");
        if (box.ShowModal() != wxID_OK) break;
    }
}

CancelWindow::~CancelWindow() { timer_.Stop(); }

wxRect CancelWindow::Target() const {
    const wxSize client = owner_->GetClientSize();
    const wxPoint corner = owner_->ClientToScreen(wxPoint(client.x - WIDTH, client.y - HEIGHT));
    return wxRect(corner, wxSize(WIDTH, HEIGHT));
}

void CancelWindow::Tick() {
    TeXLink::LinkState& link = TeXLink::State();
    const bool running = link.running;
    int elapsed = link.elapsed_ms;
    const CancelTick action = ticker_.tick(running, link.notice_shown, &elapsed);
    if (running) link.elapsed_ms = elapsed;
    if (ticker_.shown() && (action.show || GetScreenRect() != Target())) {
        SetSize(Target());
        Shell_Post("INFO: WM_TIMER ....", "Adjust Window Pos", LKD_KIND_END);
        Show();
        Raise();
    }
    if (action.repaint) Refresh();
    if (action.hide) Hide();
    if (!running && interrupted_) {
        interrupted_ = false;
        if (TeXLink::Shell().set_bar_text) TeXLink::Shell().set_bar_text(TeXLink::STATUS_FIELD_TEX, INTERRUPTED_TEXT);
    }
}

void CancelWindow::OnTimer(wxTimerEvent&) { Tick(); }

void CancelWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(ticker_.phase() == 1 ? wxColour(255, 0, 0) : wxColour(0, 255, 255));
    const wxSize text = dc.GetTextExtent(TITLE);
    const wxSize client = GetClientSize();
    dc.DrawText(TITLE, (client.x - text.x) / 2, (client.y - text.y) / 2);
}

void CancelWindow::OnLeftDown(wxMouseEvent&) {
    Shell_Post("CancelWindow: ", "LBUTTON Down", LKD_KIND_PLAIN);
    if (TeXLink::State().running) interrupted_ = true;
    TeXLink::SetTeXInterrupt(1);
}

void CancelWindow::OnLeftUp(wxMouseEvent&) { Shell_Post("CancelWindow: ", "LBUTTON UP", LKD_KIND_PLAIN); }

CancelWindow* CreateCancelWindow(wxWindow* main_window) { return new CancelWindow(main_window); }
