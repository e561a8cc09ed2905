/*
 * Paints the console's lines and turns timer ticks, keys, wheel turns and menu picks into calls on
 * the session that runs the commands. Each tick advances the session, and the flags it returns
 * decide what is repainted, who is notified and whether the scroll bars are set anew. Once the
 * session can rest the timer stops, and an event queued by the waker starts it again. Scrolling
 * only moves the bars; painting turns their positions into line indexes counted back from the
 * newest line. The line store is shared with the reader thread, so it is reached under the
 * session's lock.
 */
#include "shell/console/run_view.h"

#include "lokadis/post_message.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "shell/console/run_view_props.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

enum MenuCommand {
    kClose = 5001,
    kSaveAs = 5004,
    kAbout = 5014,
    kCopy = 5032,
    kKill = 5038,
    kProperties = 5041,
    kCancel = 5101,
    kSendEOF = 5111,
};

const int kTimerMilliseconds = 10;
const int kHorizontalRange = 100;  // columns the horizontal bar spans
const char kTerminationTitle[] = "Pellix Console Termination Warning";

wxColour ToColour(console::ConsoleRGB rgb) { return wxColour(rgb.r, rgb.g, rgb.b); }

}  // namespace

// Draws at most 1,023 bytes of a line (the child's bytes are taken in the
// local 8-bit encoding) and returns the width drawn.
int RUNView_DrawText(int length, wxDC* dc, int x, int y, const char* text) {
    // The length must not be negative: it is cast to size_t below and would become huge. PaintRows
    // calls this only with a length above zero.
    length = std::min(length, 1023);
    const wxString shown(text, wxConvLocal, size_t(length));
    // Bytes that are invalid in the local encoding make the conversion return an empty string. ISO
    // 8859-1 has a character for each byte value, so such a line is still shown.
    const wxString drawn = shown.empty() && length > 0 ? wxString(text, wxConvISO8859_1, size_t(length)) : shown;
    dc->DrawText(drawn, x, y);
    return dc->GetTextExtent(drawn).GetWidth();
}

// A key that OnKeyDown handles without Skip() produces no char event, so scrolling keys and Ctrl+C
// do not reach OnChar and are not typed into the child's input.
wxBEGIN_EVENT_TABLE(RUNView, wxControl)
    EVT_KEY_DOWN(RUNView::OnKeyDown)
    EVT_CHAR(RUNView::OnChar)
    EVT_MOUSEWHEEL(RUNView::OnMouseWheel)
    EVT_RIGHT_UP(RUNView::OnMouse)
    EVT_SIZE(RUNView::OnSize)
    EVT_PAINT(RUNView::OnPaint)
    EVT_SCROLLWIN(RUNView::OnScrollWin)
    EVT_TIMER(wxID_ANY, RUNView::OnTimer)
    EVT_THREAD(wxID_ANY, RUNView::OnWake)
    EVT_SHOW(RUNView::OnShow)
    EVT_MENU(kCancel, RUNView::OnCancel)
    EVT_MENU(kSendEOF, RUNView::OnSendEOF)
    EVT_MENU(kKill, RUNView::OnKill)
    EVT_MENU(kCopy, RUNView::OnCopy)
    EVT_MENU(kSaveAs, RUNView::OnSaveAs)
    EVT_MENU(kAbout, RUNView::OnAbout)
    EVT_MENU(kProperties, RUNView::OnProperties)
    EVT_MENU(kClose, RUNView::OnClose)
wxEND_EVENT_TABLE()

RUNView::RUNView(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxVSCROLL | wxHSCROLL | wxBORDER_NONE | wxWANTS_CHARS),
      timer_(this),
      font_(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)) {
    // Every pixel is painted; no erase in between avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The order matters: InitColours sets up the table whose size LoadSettings loops over, and
    // LoadSettings may replace the font that CalcMetrics then measures.
    InitColours();
    LoadSettings();
    CalcMetrics();
    // The reader thread wakes a resting session: the timer is started
    // again on this thread.
    session_.SetWaker([this] { wxQueueEvent(this, new wxThreadEvent()); });
    timer_.Start(kTimerMilliseconds);
}

// The waker captures this window, so it is taken back first, before the timer stops and the
// members are destroyed.
RUNView::~RUNView() {
    session_.SetWaker(nullptr);
    timer_.Stop();
}

// Several wakes can be queued before one is handled. Starting a running timer would begin its
// interval again and put off the next tick, hence the test.
void RUNView::OnWake(wxThreadEvent&) {
    if (!timer_.IsRunning())
        timer_.Start(kTimerMilliseconds);
}

// The two ids are kept as numbers, not as a window pointer; OnTimer looks the window up when the
// session reports the notice, so the window may be closed in the meantime.
void RUNView::QueueCommandNotify(const char* text, int windowId, int commandId) {
    session_.QueueCommandNotify(text, windowId, commandId);
}

void RUNView::QueueCommand(const char* text) { session_.QueueCommand(text); }

const char* RUNView::NextCommand() { return session_.NextCommand(); }

int RUNView::SendCancel() { return session_.SendCancel(); }

int RUNView::KillChild() { return session_.KillChild(); }

void RUNView::PutChar(const char* c) { session_.PutChar(*c); }

void RUNView::PutText(const char* text, int style) { session_.PutText(text, style); }

void RUNView::SetHistory(int lines) { session_.SetHistory(lines); }

int RUNView::History() {
    auto hold = session_.Lock();
    return session_.Lines().History();
}

// Returns a copy, so the lock is free again before the caller turns to the slow clipboard or disk.
std::string RUNView::LinesText(int lastOnly, const char* eol) {
    auto hold = session_.Lock();
    return session_.Lines().CopyLines(lastOnly != 0, eol);
}

void RUNView::CopyLines(int lastOnly) {
    const std::string text = LinesText(lastOnly, "\r\n");
    wxClipboardLocker locker;
    if (!locker) {
        wxMessageBox("Clipboard Locked by another application.\n Try again later.",
                     "Pellix Messages Window - Copy Tool - Error", wxOK | wxICON_ERROR, this);
        return;
    }
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString(text.c_str(), wxConvLocal)));
}

void RUNView::InitColours() {
    auto hold = session_.Lock();
    session_.Lines().colours.InitColours();
}

// The mask keeps the index within 0 to 255: 256 reads entry 0 and -1 reads entry 255.
wxColour RUNView::GetColour(int index) {
    auto hold = session_.Lock();
    return ToColour(session_.Lines().colours.entry[index & 0xFF]);
}

void RUNView::SetColour(int index, const wxColour& colour) {
    {
        auto hold = session_.Lock();
        session_.Lines().colours.entry[index & 0xFF] = {colour.Red(), colour.Green(), colour.Blue()};
    }
    // The lock has been released by now; PaintRows takes it for itself.
    Refresh();
}

int RUNView::DefinedColours() {
    auto hold = session_.Lock();
    return session_.Lines().colours.defined;
}

// The bars are counted in lines and columns of the font, so the metrics must be renewed before
// them.
void RUNView::SetViewFont(const wxFont& font) {
    font_ = font;
    CalcMetrics();
    UpdateScrollBars(true);
}

// One "M" stands for every column, which holds for a fixed-width font. The lower limit of 1
// protects the divisions by these sizes elsewhere. A width of 8 gives a left margin of 8 / 2 + 2 =
// 6.
void RUNView::CalcMetrics() {
    wxClientDC dc(this);
    dc.SetFont(font_);
    const wxSize extent = dc.GetTextExtent("M");
    char_width_ = std::max(1, extent.GetWidth());
    line_height_ = std::max(1, extent.GetHeight());
    left_margin_ = char_width_ / 2 + 2;
}

// The vertical bar counts lines, with the oldest at the top. A client height of 400 with 16-pixel
// lines shows 25 rows; with 60 lines in use the thumb is 25, the range 60 and the position 35, the
// lowest one.
void RUNView::UpdateScrollBars(bool refresh) {
    const wxSize client = GetClientSize();
    const int visible = std::max(1, client.GetHeight() / line_height_);
    int in_use = 0;
    {
        auto hold = session_.Lock();
        in_use = session_.Lines().LinesInUse();
    }
    // The view jumps to the newest line.
    SetScrollbar(wxVERTICAL, std::max(0, in_use - visible), visible, in_use);
    SetScrollbar(wxHORIZONTAL, 0, std::max(1, client.GetWidth() / char_width_), kHorizontalRange);
    if (refresh)
        Refresh();
}

int RUNView::BottomLineIndex() const {
    const int range = GetScrollRange(wxVERTICAL);
    const int thumb = GetScrollThumb(wxVERTICAL);
    const int position = GetScrollPos(wxVERTICAL);
    return std::max(0, range - thumb - position);
}

// Notices are queued, not handled on the spot, so their handlers run after this tick is finished
// and cannot re-enter it.
void RUNView::OnTimer(wxTimerEvent&) {
    const console::ConsoleTick tick = session_.Tick();
    if (tick.refresh_all) {
        Refresh();
    } else if (tick.refresh_bottom) {
        const wxSize client = GetClientSize();
        // This strip is the row PaintRows places first, so output that changes just the newest
        // line repaints little.
        RefreshRect(wxRect(0, client.GetHeight() - line_height_, client.GetWidth(), line_height_));
    }
    if (tick.notify_window || tick.notify_command) {
        if (wxWindow* target = wxWindow::FindWindowById(tick.notify_window)) {
            // The sender tells the target the notice from a menu pick.
            auto* notice = new wxCommandEvent(wxEVT_MENU, tick.notify_command);
            notice->SetEventObject(this);
            wxQueueEvent(target, notice);
        } else {
            LKDMessage(nullptr, "WARNING-RUNView: Signalled window was already closed.", LKD_KIND_ERROR);
        }
    }
    if (tick.state_command && GetParent() && session_.close_on_exit)
        wxQueueEvent(GetParent(), new wxCommandEvent(wxEVT_MENU, tick.state_command));
    if (tick.update_scroll_bars)
        UpdateScrollBars(true);
    // Asked last, when everything this tick reported has been passed on. After the stop it takes
    // the waker to bring ticks back.
    if (session_.Rest())
        timer_.Stop();
}

void RUNView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    PaintRows(dc);
}

// Rows are laid from the bottom up while the store index grows towards older lines. The lock is
// held for the whole paint because the text is used through pointers from the store, which the
// reader thread could change.
void RUNView::PaintRows(wxDC& dc) {
    const wxSize client = GetClientSize();
    const int first_column = GetScrollPos(wxHORIZONTAL);
    auto hold = session_.Lock();
    console::LineStore& lines = session_.Lines();
    // Set back here, so it counts the lines finished since the last paint.
    lines.lines_completed = 0;
    const wxColour background = ToColour(lines.colours.entry[console::kStyleBackground]);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetFont(font_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.SetTextBackground(background);
    int index = BottomLineIndex();
    // The loop goes on while any part of a row is visible. With height 40 and line height 16 the
    // tops are 24, 8 and -8; the last row is cut at the upper edge, and -24 ends the loop.
    for (int top = client.GetHeight() - line_height_; top + line_height_ > 0 && index <= lines.History();
         top -= line_height_, ++index) {
        const char* text = lines.Text(index);
        const int style = lines.StyleOf(index);
        text = lines.Text(index);  // classifying may have cut an escape out
        const int length = int(std::strlen(text));
        dc.SetTextForeground(ToColour(lines.colours.entry[style]));
        if (length > first_column)
            RUNView_DrawText(length - first_column, &dc, left_margin_, top, text + first_column);
        // The caret belongs to the newest line and disappears when the view is scrolled back. With
        // margin 6, width 8 and 12 characters from column 0 it stands at 6 + 12 * 8 = 102, two
        // pixels wide.
        if (index == 0) {
            const int caret_x = left_margin_ + std::max(0, length - first_column) * char_width_;
            dc.SetPen(wxPen(ToColour(lines.colours.entry[console::kStyleCommon])));
            dc.DrawLine(caret_x, top, caret_x, top + line_height_);
            dc.DrawLine(caret_x + 1, top, caret_x + 1, top + line_height_);
        }
    }
}

void RUNView::OnSize(wxSizeEvent& event) {
    UpdateScrollBars(true);
    event.Skip();
}

// The kind selects the move: 0 goes to the position in value, 1 and -1 step by value, 2 and -2
// move a page, 3 and -3 go to the ends. Other kinds do nothing. The sign gives the direction,
// positive being down or right.
void RUNView::ScrollBy(int horizontal, int kind, int value) {
    const int orientation = horizontal ? wxHORIZONTAL : wxVERTICAL;
    const int position = GetScrollPos(orientation);
    const int range = GetScrollRange(orientation) - GetScrollThumb(orientation);
    const wxSize client = GetClientSize();
    int target = position;
    switch (kind) {
    case 0:
        // While the thumb is dragged the bar may already stand at the new position. The comparison
        // further down would then return without a repaint, so one is asked for here.
        Refresh();
        target = value;
        break;
    case 1: target = position + value; break;
    case -1: target = position - value; break;
    case 3: target = range; break;
    case -3: target = 0; break;
    case 2:
    case -2: {
        // A horizontal page is four fifths of the width when value is set, and half of it
        // otherwise. For 800 pixels and 8-pixel columns that is (800 - 160) / 8 = 80 or 401 / 8 =
        // 50 columns.
        int page = 0;
        if (!horizontal)
            page = client.GetHeight() / line_height_;
        else if (value)
            page = (client.GetWidth() - client.GetWidth() / 5) / char_width_;
        else
            page = (client.GetWidth() / 2 + 1) / char_width_;
        target = position + (kind > 0 ? page : -page);
        break;
    }
    default: return;
    }
    if (!horizontal && GetScrollRange(wxVERTICAL) <= 1)
        return;
    // The range is negative when the page is longer than the content. std::clamp needs its upper
    // bound not below its lower one, so it is raised to 0.
    target = std::clamp(target, 0, std::max(0, range));
    if (target == position)
        return;
    SetScrollPos(orientation, target);
    // Painting reads the bars' positions; the whole view is redrawn.
    Refresh();
}

// Page moves pass 0 as the value, so a horizontal page from the bar is half the width.
void RUNView::OnScrollWin(wxScrollWinEvent& event) {
    const int horizontal = event.GetOrientation() == wxHORIZONTAL;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        ScrollBy(horizontal, 0, event.GetPosition());
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        ScrollBy(horizontal, -1, 1);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        ScrollBy(horizontal, 1, 1);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        ScrollBy(horizontal, -2, 0);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        ScrollBy(horizontal, 2, 0);
    else if (type == wxEVT_SCROLLWIN_TOP)
        ScrollBy(horizontal, -3, 0);
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        ScrollBy(horizontal, 3, 0);
}

// Fine-grained wheels send less than a full notch at a time, so the rest is carried over. With a
// delta of 120, three turns of 50 add up to 150 and give one notch with 30 left. The remainder
// keeps its sign, so turning back first uses it up.
void RUNView::OnMouseWheel(wxMouseEvent& event) {
    const int delta = std::max(1, event.GetWheelDelta());
    wheel_remainder_ += event.GetWheelRotation();
    const int lines = wheel_remainder_ / delta;
    wheel_remainder_ %= delta;
    if (lines == 0)
        return;
    // A value of -1 asks for page scrolling; it moves one page however many notches have come
    // together.
    if (event.GetLinesPerAction() == -1) {
        ScrollBy(0, lines > 0 ? -2 : 2, 0);
        return;
    }
    // A positive rotation is the wheel turned up: towards older lines.
    ScrollBy(0, -1, lines * event.GetLinesPerAction());
}

// Keys used here return without Skip(); the others are skipped so that they reach OnChar as typed
// characters. The value passed with kinds 3 and -3 has no effect.
void RUNView::OnKeyDown(wxKeyEvent& event) {
    const bool control = event.ControlDown();
    switch (event.GetKeyCode()) {
    // Key-down events report letters in upper case whatever the Shift state. A plain C goes on to
    // OnChar.
    case 'C':
        if (control) {
            SendCancel();
            return;
        }
        break;
    case WXK_END: ScrollBy(0, 3, 0); return;
    case WXK_HOME: ScrollBy(0, -3, 0); return;
    case WXK_LEFT: ScrollBy(1, control ? -3 : -1, 1); return;
    case WXK_RIGHT: ScrollBy(1, control ? 3 : 1, 1); return;
    case WXK_UP: ScrollBy(0, -1, 1); return;
    case WXK_DOWN: ScrollBy(0, 1, 1); return;
    case WXK_PAGEUP: ScrollBy(0, -2, 0); return;
    case WXK_PAGEDOWN: ScrollBy(0, 2, 0); return;
    default: break;
    }
    event.Skip();
}

void RUNView::OnChar(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Codes above 255 are wx's own numbers for special keys and do not fit the single byte that
    // TypeChar takes.
    if (code == WXK_NONE || code > 255)
        return;
    // Ctrl+Q ends the program that shows the console, as everywhere in
    // its window: the key goes on to the window's menus.
    if (code == WXK_CONTROL_Q && event.RawControlDown() && !event.AltDown()) {
        event.Skip();
        return;
    }
    if (!session_.TypeChar(char(code)))
        wxBell();
}

void RUNView::OnMouse(wxMouseEvent& event) { ShowContextMenu(event.GetPosition()); }

// The picks return through this window's event table. The menu can live on the stack because
// PopupMenu returns only after it has been closed.
void RUNView::ShowContextMenu(const wxPoint& at) {
    wxMenu menu;
    menu.Append(kCancel, "C&ancel", "Sends Cancel event to running process");
    menu.Append(kSendEOF, "&Reset Input (Send EOF)", "Send Ctrl+Z key to input indicating stdin EOF");
    menu.Append(kKill, "&Kill Process", "Kills currently running process");
    menu.AppendSeparator();
    menu.Append(kCopy, "&Copy", "Copies All messages into the Clipboard");
    menu.Append(kSaveAs, "&Save As...", "Saves All messages into a file");
    menu.AppendSeparator();
    menu.Append(kProperties, "&Properties...", "Customizing Console window");
    if (!embedded_) {
        menu.AppendSeparator();
        menu.Append(kClose, "&Close", "Closes Messages Window");
    }
    PopupMenu(&menu, at);
}

// The event comes for showing and for hiding; only hiding with a running child needs a decision.
// The answer does not stop the hiding: it decides only whether the child is killed or goes on
// running unseen.
void RUNView::OnShow(wxShowEvent& event) {
    event.Skip();
    if (event.IsShown() || !session_.ChildRunning())
        return;
    if (session_.auto_kill_child) {
        KillChild();
        return;
    }
    const int answer = wxMessageBox(
        "There is running program under this window\nIt is recomended that you exit the program with its quit or "
        "exit command.\n\nDo you wish to terminate this program now and lose any unsaved information in the "
        "program ?",
        kTerminationTitle, wxYES_NO | wxICON_WARNING, this);
    if (answer == wxYES) {
        KillChild();
    } else {
        wxMessageBox("After closing this Console child process will still running\nYou can access the process later "
                     "via 'Window/Show Console' menu command.",
                     kTerminationTitle, wxOK, this);
    }
}

void RUNView::OnCancel(wxCommandEvent&) { SendCancel(); }

void RUNView::OnSendEOF(wxCommandEvent&) { session_.SendEOF(); }

void RUNView::OnKill(wxCommandEvent&) { KillChild(); }

void RUNView::OnCopy(wxCommandEvent&) { CopyLines(0); }

void RUNView::OnSaveAs(wxCommandEvent&) {
    wxFileDialog dialog(this, "Choose file to save Messages", wxEmptyString, wxEmptyString,
                        "Log Files (*.log)|*.log|All Files(*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string path = dialog.GetPath().utf8_string();
    if (path.empty()) {
        Post_Program_Message("ERROR: ", "Can't save images into blank file name", LKD_KIND_WARNING);
        return;
    }
    Post_Program_Message("INFO: Saving Messages to file: ", path.c_str(), LKD_KIND_RUN);
    // The file gets plain newlines, while the clipboard copy uses CR LF.
    if (!pellix::platform::durable_write_file(path, LinesText(0, "\n"), pellix::platform::target_file_mode(path),
                                              ".console-")) {
        // The cause is taken from errno, so no call that could change it belongs between the
        // failed write and this line.
        const std::string why = path + ": " + pellix::platform::failure_cause(errno);
        Post_Program_Message("ERROR: Can't create the file: ", why.c_str(), LKD_KIND_WARNING);
    }
}

void RUNView::OnAbout(wxCommandEvent&) {
    wxMessageBox(_("Pellix TeX Console: runs command lines one after another and shows their output."),
                 _("About Pellix TeX Messages Window"), wxOK | wxICON_INFORMATION, this);
}

// The result of ShowModal is not needed, as the dialog itself applies or takes back the changes.
void RUNView::OnProperties(wxCommandEvent&) {
    RUNView_Props dialog(this);
    dialog.Move(wxGetMousePosition());
    dialog.ShowModal();
}

void RUNView::OnClose(wxCommandEvent& event) { event.Skip(); }
