/*
 * Draws the stored messages in a scrolling window and handles its keys, wheel, scroll bars and
 * context menu. A timer compares the shared counters with the values last handled and either
 * counts the messages anew or only repaints. Scrolling input changes scroll_ through the functions
 * of message_scroll and repaints only when a position moved, while OnPaint reads the ring again
 * and picks the message of each row from scroll_. After a font change the characters must be
 * measured before the scroll bars are set.
 */
#include "apps/messages/lks_view.h"

#include "apps/messages/lks_view_props.h"
#include "apps/messages/message_log_file.h"
#include "apps/messages/message_text.h"
#include "apps/messages/stored_message.h"

#include <algorithm>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

namespace messages {
namespace {

constexpr int kPollMilliseconds = 10;

wxColour to_wx(Rgb colour) { return wxColour(colour.red, colour.green, colour.blue); }

wxString colour_key(int entry) { return wxString::Format("/LKSView/Color%d", entry); }

}  // namespace

wxBEGIN_EVENT_TABLE(LKSView, wxControl)
    EVT_TIMER(wxID_ANY, LKSView::OnTimer)
    EVT_PAINT(LKSView::OnPaint)
    EVT_SIZE(LKSView::OnSize)
    EVT_KEY_DOWN(LKSView::OnKeyDown)
    EVT_SET_FOCUS(LKSView::OnSetFocus)
    EVT_RIGHT_UP(LKSView::OnRightUp)
    EVT_MOUSEWHEEL(LKSView::OnMouseWheel)
    EVT_SCROLLWIN(LKSView::OnScroll)
    EVT_MENU(kCopyCommand, LKSView::OnCopy)
    EVT_MENU(kSaveAsCommand, LKSView::OnSaveAs)
    EVT_MENU(kPropertiesCommand, LKSView::OnProperties)
wxEND_EVENT_TABLE()

LKSView::LKSView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxBORDER_NONE),
      timer_(this),
      font_(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)),
      colours_(default_colour_table()) {
    // The whole window is painted on every paint; erasing first would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Loading comes before measuring because it may replace font_, and the counters are fetched
    // before the timer starts because OnTimer does nothing without them. The scroll bars are not
    // set here: last_stored_ starts at 0, so the first tick that finds a different count sets
    // them.
    LoadSettings();
    MeasureCharacters();
    counters_ = LKDMsgInfo();
    timer_.Start(kPollMilliseconds);
}

LKSView::~LKSView() {
    if (timer_.IsRunning())
        timer_.Stop();
}

void LKSView::MeasureCharacters() {
    wxClientDC dc(this);
    dc.SetFont(font_);
    wxSize extent = dc.GetTextExtent("M");
    // Both sizes are divisors in VisibleRows, UpdateScrollBars and OnPaint, so an extent of 0 must
    // become 1. A width of 8 gives a left margin of 6.
    char_width_ = std::max(extent.GetWidth(), 1);
    char_height_ = std::max(extent.GetHeight(), 1);
    margin_ = char_width_ / 2 + 2;
}

int LKSView::VisibleRows() const { return GetClientSize().GetHeight() / char_height_; }

// Runs when the number of messages, the window size or the font changes, since each can alter a
// range or a thumb. Both positions are built anew, so a user who had scrolled back lands on the
// newest message and at column 0.
void LKSView::UpdateScrollBars(bool refresh) {
    int n = static_cast<int>(read_message_ring().size());
    last_stored_ = counters_ ? counters_->stored : 0;
    scroll_ = scroll_to_newest(n, VisibleRows(), GetClientSize().GetWidth() / char_width_);
    ShowScroll(refresh);
}

void LKSView::ShowScroll(bool refresh) {
    const ScrollAxis& v = scroll_.vertical;
    const ScrollAxis& h = scroll_.horizontal;
    SetScrollbar(wxVERTICAL, v.position, v.thumb, v.range);
    SetScrollbar(wxHORIZONTAL, h.position, h.thumb, h.range);
    if (refresh)
        Refresh();
}

void LKSView::MoveAxis(int orientation, ScrollMove move, int amount) {
    ScrollAxis& axis = orientation == wxVERTICAL ? scroll_.vertical : scroll_.horizontal;
    // A page is what the window shows, but at least 1, so that paging still moves in a window too
    // small for a whole row. A move stopped at either end changes nothing and costs no repaint.
    if (scroll_axis(axis, move, amount, std::max(axis.thumb, 1)))
        ShowScroll(true);
}

void LKSView::SetMessageFont(const wxFont& font) {
    font_ = font;
    // The new row height decides how many rows fit, so measuring must come before the scroll bars
    // are set.
    MeasureCharacters();
    UpdateScrollBars(true);
}

void LKSView::SetColour(int entry, Rgb colour) {
    if (entry < 0 || entry >= kColourEntries)
        return;
    colours_[entry] = colour;
    Refresh();
}

void LKSView::SetColours(const ColourTable& colours) {
    colours_ = colours;
    Refresh();
}

void LKSView::OnTimer(wxTimerEvent&) {
    if (!counters_)
        return;
    // Stored messages are counted whenever their number changed, even when
    // a paint for another reason (an expose, a scroll) has already shown
    // them and so taken the posted count as seen: otherwise the scroll bar
    // would keep the old count and the older messages stay out of reach.
    if (counters_->stored != last_stored_)
        UpdateScrollBars(true);
    else if (counters_->posted != last_seen_)
        Refresh();
    else
        return;
    Update();
}

void LKSView::OnPaint(wxPaintEvent&) {
    // While the view lacks the focus, a message posted after this line leaves the posted count
    // different from last_seen_, so the next tick paints again.
    if (counters_)
        last_seen_ = counters_->posted;
    wxAutoBufferedPaintDC dc(this);
    wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(to_wx(colours_[kBackgroundColour])));
    dc.Clear();
    dc.SetFont(font_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    std::vector<StoredMessage> stored = read_message_ring();
    // Rounded up, unlike VisibleRows, so that a partly visible row at the top is drawn too: 205
    // pixels with rows of 16 give 13 rows, the topmost starting at -3, where VisibleRows counts
    // 12.
    int rows_drawn = (client.GetHeight() + char_height_ - 1) / char_height_;
    std::vector<int> rows = rows_bottom_up(scroll_.vertical, rows_drawn, static_cast<int>(stored.size()));
    // Rows start as empty text in the background colour, and those without a message stay so. The
    // list in rows runs from the bottom up and painted_ from the top down, hence the reversed
    // index below.
    painted_.assign(rows.size(), PaintedRow{L"", colours_[kBackgroundColour]});
    for (std::size_t row = 0; row < rows.size(); ++row) {
        int top = client.GetHeight() - char_height_ * static_cast<int>(row + 1);
        PaintedRow& painted = painted_[rows.size() - 1 - row];
        if (rows[row] < 0)
            continue;
        const StoredMessage& message = stored[static_cast<std::size_t>(rows[row])];
        painted.colour = message_colour(message, colours_);
        painted.text = shown_characters(message.text, scroll_.horizontal.position);
        dc.SetTextForeground(to_wx(painted.colour));
        dc.DrawText(wxString(painted.text), margin_, top);
    }

    // Seen while the window has the focus: the programs' message-state
    // displays go back to none.
    if (counters_ && HasFocus())
        counters_->posted = counters_->warnings = counters_->errors = 0;
}

// The paint takes the shown messages as seen only while the view has the
// focus, and gaining the focus need not repaint the window: a window
// brought forward over nothing keeps its pixels, and its unseen warnings
// would stay counted until some later message.
void LKSView::OnSetFocus(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

void LKSView::OnSize(wxSizeEvent& event) {
    UpdateScrollBars(true);
    event.Skip();
}

void LKSView::OnKeyDown(wxKeyEvent& event) {
    ScrollKey key;
    switch (event.GetKeyCode()) {
    case WXK_END: key = ScrollKey::End; break;
    case WXK_HOME: key = ScrollKey::Home; break;
    case WXK_UP: key = ScrollKey::Up; break;
    case WXK_DOWN: key = ScrollKey::Down; break;
    case WXK_PAGEUP: key = ScrollKey::PageUp; break;
    case WXK_PAGEDOWN: key = ScrollKey::PageDown; break;
    case WXK_LEFT: key = ScrollKey::Left; break;
    case WXK_RIGHT: key = ScrollKey::Right; break;
    default: event.Skip(); return;
    }
    if (scroll_by_key(scroll_, key, event.ControlDown(), VisibleRows()))
        ShowScroll(true);
}

void LKSView::OnRightUp(wxMouseEvent& event) {
    wxMenu menu;
    menu.Append(kCopyCommand, "&Copy", "Copies All messages into the Clipboard");
    menu.Append(kSaveAsCommand, "&Save As...", "Saves All messages into a file");
    menu.AppendSeparator();
    menu.Append(kPropertiesCommand, "&Properties...", "Customizing Messages Window");
    menu.AppendSeparator();
    // Close has no entry in the event table above, so its command passes up to the parent windows.
    menu.Append(kCloseCommand, "&Close", "Closes Messages Window");
    PopupMenu(&menu, event.GetPosition());
}

void LKSView::OnMouseWheel(wxMouseEvent& event) {
    // A delta of 0 would keep the loops below from ending.
    int delta = event.GetWheelDelta();
    if (delta <= 0)
        return;
    // A wheel may report parts of a step, so the rotation is summed and whole steps are taken off.
    // With a delta of 120, three events of 40 make one step; a remainder waits for the next event.
    wheel_rotation_ += event.GetWheelRotation();
    int orientation = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? wxHORIZONTAL : wxVERTICAL;
    // Rotation away from the user scrolls towards older messages.
    for (; wheel_rotation_ >= delta; wheel_rotation_ -= delta) {
        if (event.GetLinesPerAction() == -1)
            MoveAxis(orientation, ScrollMove::PageBack, 0);
        else
            MoveAxis(orientation, ScrollMove::By, -event.GetLinesPerAction());
    }
    for (; wheel_rotation_ <= -delta; wheel_rotation_ += delta) {
        if (event.GetLinesPerAction() == -1)
            MoveAxis(orientation, ScrollMove::PageOn, 0);
        else
            MoveAxis(orientation, ScrollMove::By, event.GetLinesPerAction());
    }
}

// The scroll bars are set in messages and columns, so the reported thumb position serves as the
// axis position without conversion.
void LKSView::OnScroll(wxScrollWinEvent& event) {
    wxEventType type = event.GetEventType();
    int orientation = event.GetOrientation();
    if (type == wxEVT_SCROLLWIN_TOP)
        MoveAxis(orientation, ScrollMove::Start, 0);
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        MoveAxis(orientation, ScrollMove::End, 0);
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        MoveAxis(orientation, ScrollMove::By, -1);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        MoveAxis(orientation, ScrollMove::By, 1);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        MoveAxis(orientation, ScrollMove::PageBack, 0);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        MoveAxis(orientation, ScrollMove::PageOn, 0);
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        MoveAxis(orientation, ScrollMove::To, event.GetPosition());
}

void LKSView::WriteMessages(std::FILE* file) {
    if (file) {
        std::string text = messages_text(read_message_ring(), "\n");
        std::fwrite(text.data(), 1, text.size(), file);
        return;
    }
    if (!wxTheClipboard->Open()) {
        wxMessageBox("Clipboard Locked by another application.\n Try again later.",
                     "Pellix Messages Window - Copy Tool - Error", wxOK | wxICON_ERROR, this);
        return;
    }
    // Decoded by the same function as the drawn rows, from column 0, so that bytes which are not
    // valid UTF-8 become one character each here too.
    std::wstring text = shown_characters(messages_text(read_message_ring(), "\r\n"), 0);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
    wxTheClipboard->Close();
}

void LKSView::SaveSettings() {
    wxConfigBase* store = wxConfigBase::Get();
    store->Write("/LKSView/Font", font_.GetNativeFontInfoDesc());
    for (int i = 0; i < kUsedColours; ++i)
        store->Write(colour_key(i), colour_setting(colours_[i]));
}

// Reads over the values already set, so a missing key leaves its default. A loaded font is not
// measured here: the caller must run MeasureCharacters next, as the constructor does.
void LKSView::LoadSettings() {
    wxConfigBase* store = wxConfigBase::Get();
    wxString description;
    // A description the toolkit cannot read leaves the default font.
    if (store->Read("/LKSView/Font", &description) && !description.empty()) {
        wxFont saved;
        if (saved.SetNativeFontInfo(description) && saved.IsOk())
            font_ = saved;
    }
    for (int i = 0; i < kUsedColours; ++i) {
        long value = 0;
        if (store->Read(colour_key(i), &value))
            colours_[i] = colour_from_setting(value);
    }
}

void LKSView::OnCopy(wxCommandEvent&) { WriteMessages(nullptr); }

void LKSView::OnSaveAs(wxCommandEvent&) {
    wxFileDialog dialog(this, "Choose file to save Messages", wxEmptyString, wxEmptyString,
                        "Log Files (*.log)|*.log|All Files(*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK)
        save_messages(dialog.GetPath().utf8_string());
}

void LKSView::OnProperties(wxCommandEvent&) {
    LKSView_Props dialog(this);
    dialog.Move(wxGetMousePosition());
    // The modal loop still delivers timer and paint events, so the view goes on showing new
    // messages and the chosen font and colours while the dialog is open.
    dialog.ShowModal();
}

}  // namespace messages
