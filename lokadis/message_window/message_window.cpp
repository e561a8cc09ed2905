/*
 * Shows the message ring in a scrolling window that a timer keeps up to date. Create loads the
 * palette, builds the menu, starts the timer and measures the font, and has to run before the
 * window is used. A tick that finds new messages in the shared counters moves the view to the end
 * and asks for a repaint; OnPaint then reads the ring, draws from the bottom line upwards and
 * zeroes the counters. Keys, scroll bars and the menu lead to the clamping scroll methods or to
 * RunCommand.
 */
#include "lokadis/message_window/message_window.h"

#include <cerrno>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"

const char* const PLX_MESSAGE_CLASS = "PLX:Message";

namespace {

constexpr int DEFAULT_DELAY = 100;
// Must not be smaller than LKD_MESSAGE_CAPACITY, the limit OnPaint gives LKDGetMessages for an
// array of this size.
constexpr int PAINT_MESSAGES = 1030;
constexpr int PAD_COLUMNS = 1024;
constexpr int HORIZONTAL_PAGE = 8;
const int delay_choices[] = {16, 50, 100, 200, 250, 400};

// The object comes without a native window or menu; the caller still has to call Create on it.
wxObject* make_window() { return new PLXMessageWindow; }

// The class under its own name, registered when the library is loaded.
wxClassInfo plx_message_class(wxT("PLX:Message"), &wxWindow::ms_classInfo, nullptr,
                              static_cast<int>(sizeof(PLXMessageWindow)), make_window);

// The fallback covers only a missing or empty value. Text that is no number gives 0 through atoi,
// so callers must cope with 0: SetDelay replaces it, and LoadFont raises a height of 0.
int int_value(const char* key, int fallback) {
    const char* value = LKDValue(kMessagesSection, key);
    return value && *value ? std::atoi(value) : fallback;
}

void write_int(const char* key, int value) { LKDetValue(kMessagesSection, key, std::to_string(value).c_str()); }

// Asks Retry or Cancel until the step works; false when cancelled.
bool retry(wxWindow* parent, const char* text, const char* caption, const std::function<bool()>& step) {
    // The step runs at least once, and the box appears only after it has failed.
    while (!step()) {
        wxMessageDialog box(parent, text, caption, wxOK | wxCANCEL | wxICON_WARNING);
        box.SetOKCancelLabels("Retry", "Cancel");
        if (box.ShowModal() != wxID_OK) return false;
    }
    return true;
}

}  // namespace

wxBEGIN_EVENT_TABLE(PLXMessageWindow, wxWindow)
    EVT_PAINT(PLXMessageWindow::OnPaint)
    EVT_SIZE(PLXMessageWindow::OnSize)
    EVT_TIMER(wxID_ANY, PLXMessageWindow::OnTimer)
    EVT_KEY_DOWN(PLXMessageWindow::OnKeyDown)
    EVT_SCROLLWIN(PLXMessageWindow::OnScroll)
    EVT_RIGHT_DOWN(PLXMessageWindow::OnRightDown)
    EVT_MENU(wxID_ANY, PLXMessageWindow::OnMenu)
wxEND_EVENT_TABLE()

PLXMessageWindow::PLXMessageWindow() : timer_(this) {}

PLXMessageWindow::PLXMessageWindow(wxWindow* parent, wxWindowID id) : timer_(this) { Create(parent, id); }

// The menu is only ever popped up, never attached to a menu bar, so the window owns it; its
// submenus go with it.
PLXMessageWindow::~PLXMessageWindow() {
    timer_.Stop();
    delete menu_;
}

bool PLXMessageWindow::Create(wxWindow* parent, wxWindowID id) {
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxSize(400, 300),
                          wxVSCROLL | wxHSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, PLX_MESSAGE_CLASS))
        return false;
    SetBackgroundColour(*wxWHITE);
    SetCursor(wxCursor(wxCURSOR_ARROW));
    // The order from here on matters: BuildMenu paints its swatches from the loaded palette, and
    // SetDelay ticks an item of the menu that BuildMenu makes.
    palette_.Load();
    counters_ = LKDMsgInfo();
    // Messages posted before the window existed do not count as new. They are still shown, since
    // the ranges come from the stored count, which is left alone.
    if (counters_) counters_->posted = counters_->warnings = counters_->errors = 0;
    BuildMenu();
    SetDelay(int_value("DELAY", DEFAULT_DELAY));
    LoadFont();
    return true;
}

void PLXMessageWindow::BuildMenu() {
    menu_ = new wxMenu;
    menu_->Append(MSG_COPY_ALL, "&Copy all messages");
    menu_->Append(MSG_COPY_RUN, "Copy the &last run");
    menu_->Append(MSG_SAVE_ALL, "&Save all messages...");
    menu_->Append(MSG_SAVE_RUN, "Save the last &run...");
    menu_->AppendSeparator();
    menu_->Append(MSG_FONT, "&Font...");
    auto* colours = new wxMenu;
    const wxSize mark = wxSize(wxSystemSettings::GetMetric(wxSYS_SMALLICON_X, this),
                               wxSystemSettings::GetMetric(wxSYS_SMALLICON_Y, this));
    // The menu is built once, so it lists the palette as loaded; a colour that OnPaint adds later
    // gets no item here.
    for (int i = 0; i < palette_.size(); ++i) {
        auto* item = new wxMenuItem(colours, MSG_COLOUR_FIRST + i, wxString::Format("Colour %d", i));
        // GetMetric gives -1 for a size the platform doesn't know; 16 pixels stand in for it.
        wxBitmap swatch(mark.x > 0 ? mark.x : 16, mark.y > 0 ? mark.y : 16);
        {
            // The inner block ends the memory DC, which releases the bitmap before the item takes
            // it.
            wxMemoryDC dc(swatch);
            const MessageRgb c = palette_.at(i);
            dc.SetBackground(wxBrush(wxColour(c.red, c.green, c.blue)));
            dc.Clear();
        }
        item->SetBitmap(swatch);
        colours->Append(item);
    }
    menu_->AppendSubMenu(colours, "C&olours");
    auto* delays = new wxMenu;
    // The item id carries the delay: 250 ms becomes 1250, and RunCommand subtracts the 1000 again.
    // A new choice must keep its id between MSG_DELAY_FIRST and MSG_DELAY_LAST.
    for (int ms : delay_choices) delays->AppendCheckItem(1000 + ms, wxString::Format("%d ms", ms));
    menu_->AppendSubMenu(delays, "&Refresh delay");
    menu_->AppendSeparator();
    menu_->Append(MSG_TOP, "&Top");
    menu_->Append(MSG_CLOSE, "C&lose");
}

void PLXMessageWindow::StartTimer() {
    retry(this, "Problem in resetting timer", PLX_MESSAGE_CLASS, [this] { return timer_.Start(delay_); });
}

// Moves the tick mark from the old delay's item to the new one's and restarts the timer. A delay
// from the settings that is not among the choices, such as 75, is used all the same but leaves no
// item ticked. Nothing is stored here; RunCommand does that.
void PLXMessageWindow::SetDelay(int ms) {
    if (wxMenuItem* old = menu_->FindItem(1000 + delay_)) old->Check(false);
    delay_ = ms > 0 ? ms : DEFAULT_DELAY;
    if (wxMenuItem* item = menu_->FindItem(1000 + delay_)) item->Check(true);
    StartTimer();
}

void PLXMessageWindow::LoadFont() {
    // Windows maps its tiny default request for "System" to its raster
    // system font; here a height below a readable size takes the desktop's.
    int height = int_value("FontHeight", 6);
    const int width = int_value("FontWidth", 0);
    const int weight = int_value("FontWeight", 400);
    const char* name = LKDValue(kMessagesSection, "FontName");
    const int readable = wxNORMAL_FONT->GetPixelSize().y;
    // A stored height below the desktop font's is raised to it: 6 becomes 13 where the normal font
    // is 13 pixels high. This holds for fonts picked in the dialog too.
    if (height < readable) height = readable;
    wxFontInfo info(wxSize(width, height));
    info.Family(wxFONTFAMILY_TELETYPE);
    // Without a face name the teletype family set above decides the font.
    if (name && *name && wxString(name) != "System") info.FaceName(name);
    font_ = wxFont(info);
    font_.SetNumericWeight(weight);
    SetFont(font_);
    wxClientDC dc(this);
    dc.SetFont(font_);
    // Both measures are divisors in VisibleLines and UpdateRanges, so they must not be 0.
    char_width_ = std::max(1, dc.GetCharWidth());
    line_height_ = std::max(1, dc.GetCharHeight() + dc.GetFontMetrics().externalLeading);
    // The ranges depend on the new character size, so they are worked out after measuring.
    UpdateRanges();
    Refresh();
}

// A partly visible line is not counted: 328 pixels at 16 a line give 20.
int PLXMessageWindow::VisibleLines() const { return std::max(1, GetClientSize().y / line_height_); }

// Fits both ranges and positions to the stored count, window size and font. A view at the end
// stays there: with 20 visible lines, going from 60 to 61 messages moves the range and the
// position from 40 to 41. Any other position is kept, as far as the new range allows.
void PLXMessageWindow::UpdateRanges() {
    const int stored = counters_ ? counters_->stored : 0;
    const int columns = std::max(1, GetClientSize().x / char_width_);
    // This has to be read before the range changes, or a grown range would make a view at the end
    // look scrolled back.
    const bool was_at_end = at_end_ || vertical_.position >= vertical_.range;
    vertical_.range = Message_Vertical_Range(stored, VisibleLines());
    horizontal_.range = Message_Horizontal_Range(columns);
    vertical_.position = was_at_end ? vertical_.range : std::clamp(vertical_.position, 0, vertical_.range);
    horizontal_.position = std::clamp(horizontal_.position, 0, horizontal_.range);
    // The request to go to the end holds for one layout; after that the position itself tells
    // whether the view is at the end.
    at_end_ = false;
    // A thumb of size 1 can reach the total less 1, so the total is the range plus 1 to make the
    // last position reachable.
    SetScrollbar(wxVERTICAL, vertical_.position, 1, vertical_.range + 1);
    SetScrollbar(wxHORIZONTAL, horizontal_.position, 1, horizontal_.range + 1);
}

// Takes positions outside the range, so callers can add or subtract a page without checking.
void PLXMessageWindow::ScrollVertical(int position) {
    vertical_.position = std::clamp(position, 0, vertical_.range);
    SetScrollPos(wxVERTICAL, vertical_.position);
    Refresh();
}

void PLXMessageWindow::ScrollHorizontal(int position) {
    horizontal_.position = std::clamp(position, 0, horizontal_.range);
    SetScrollPos(wxHORIZONTAL, horizontal_.position);
    Refresh();
}

void PLXMessageWindow::OnSize(wxSizeEvent& event) {
    UpdateRanges();
    event.Skip();
}

// Until a paint zeroes the posted count, each further tick goes to the end again. With nothing
// posted the view stays where the user scrolled it.
void PLXMessageWindow::Tick() {
    if (!counters_ || counters_->posted == 0) return;
    at_end_ = true;
    UpdateRanges();
    Refresh();
}

void PLXMessageWindow::OnTimer(wxTimerEvent&) { Tick(); }

void PLXMessageWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(font_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const char* texts[PAINT_MESSAGES];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    const int height = GetClientSize().y;
    int index = Message_At_Bottom(vertical_);
    // Starts at the window's bottom edge and goes one message older per line up. The limit lets a
    // partly visible top line be drawn: at 328 pixels and 16 a line, y runs from 312 down to -8,
    // which is 21 lines. With few messages the lines above stay empty.
    for (int y = height - line_height_; y > -line_height_ && index < n; y -= line_height_, ++index) {
        const char* text = texts[index];
        // The kind is the byte just before the text. The cast keeps values above 127 from turning
        // negative.
        int kind = static_cast<unsigned char>(text[-1]);
        MessageRgb colour;
        char shown[LKD_MESSAGE_TEXT_LIMIT + 1];
        std::snprintf(shown, sizeof shown, "%s", text);
        // Kind 0 means that none was stored with the message, so it is worked out from the text at
        // each paint.
        if (kind == 0) kind = LKDClassifyMessage(text, shown, sizeof shown);
        // A low byte of 0xFF with higher bits set carries its colour in the upper three bytes:
        // 0x0A141EFF is red 10, green 20, blue 30.
        if ((kind & 0xFF) == 0xFF && kind != 0xFF) {
            // A colour escape: the colour joins the palette (kind 1 once full).
            const MessageRgb own{static_cast<uint8_t>(kind >> 24), static_cast<uint8_t>(kind >> 16),
                                 static_cast<uint8_t>(kind >> 8)};
            const int entry = palette_.Add(own);
            colour = palette_.at(entry < 0 ? 1 : entry);
        } else if (kind == 0xFF) {
            // Here the colour lies in the three bytes before the kind byte, in the order red,
            // green, blue.
            colour = {static_cast<uint8_t>(text[-4]), static_cast<uint8_t>(text[-3]), static_cast<uint8_t>(text[-2])};
        } else {
            colour = palette_.at(kind);
        }
        std::string line(shown);
        if (line.size() < PAD_COLUMNS) line.resize(PAD_COLUMNS, ' ');
        dc.SetTextForeground(wxColour(colour.red, colour.green, colour.blue));
        // Scrolling right moves the text left: position 8 with characters 8 pixels wide starts it
        // at x = -64.
        dc.DrawText(wxString::FromUTF8(line.c_str()), -char_width_ * horizontal_.position, y);
    }
    // This lets Tick return early until another message is posted.
    if (counters_) counters_->posted = counters_->warnings = counters_->errors = 0;
}

// Left and Right move by HORIZONTAL_PAGE columns, while the scroll bar's line steps move by one.
// Unhandled keys are passed on with Skip.
void PLXMessageWindow::OnKeyDown(wxKeyEvent& event) {
    const int page = VisibleLines();
    switch (event.GetKeyCode()) {
    case WXK_HOME: RunCommand(MSG_TOP); break;
    case WXK_END: ScrollVertical(vertical_.range); break;
    case WXK_PAGEUP: ScrollVertical(vertical_.position - page); break;
    case WXK_PAGEDOWN: ScrollVertical(vertical_.position + page); break;
    case WXK_UP: ScrollVertical(vertical_.position - 1); break;
    case WXK_DOWN: ScrollVertical(vertical_.position + 1); break;
    case WXK_LEFT: ScrollHorizontal(horizontal_.position - HORIZONTAL_PAGE); break;
    case WXK_RIGHT: ScrollHorizontal(horizontal_.position + HORIZONTAL_PAGE); break;
    default: event.Skip();
    }
}

void PLXMessageWindow::OnScroll(wxScrollWinEvent& event) {
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    const MessageScroll& axis = vertical ? vertical_ : horizontal_;
    const int page = vertical ? VisibleLines() : HORIZONTAL_PAGE;
    // Steps start from the stored position and may leave the range, since the scroll methods clamp
    // the result. Only thumb events take the position from the event.
    int position = axis.position;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP) position -= 1;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN) position += 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP) position -= page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN) position += page;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) position = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_TOP) position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM) position = axis.range;
    if (vertical) ScrollVertical(position);
    else ScrollHorizontal(position);
}

void PLXMessageWindow::OnRightDown(wxMouseEvent& event) { PopupMenu(menu_, event.GetPosition()); }

void PLXMessageWindow::OnMenu(wxCommandEvent& event) { RunCommand(event.GetId()); }

void PLXMessageWindow::RunCommand(int id) {
    if (id == MSG_CLOSE) {
        // Destroy deletes this window, so no member may be touched after it.
        Destroy();
    } else if (id == MSG_TOP) {
        // Position 0 shows the oldest messages: with 60 stored and 20 visible, the bottom line
        // shows message 40 and the top line message 59.
        ScrollVertical(0);
        ScrollHorizontal(0);
    } else if (id == MSG_FONT) {
        ChooseFont();
    } else if (id == MSG_COPY_ALL || id == MSG_COPY_RUN) {
        CopyToClipboard(id == MSG_COPY_RUN);
    } else if (id == MSG_SAVE_ALL || id == MSG_SAVE_RUN) {
        SaveToFile(id == MSG_SAVE_RUN);
    } else if (id >= MSG_COLOUR_FIRST && id <= MSG_COLOUR_LAST) {
        ChooseColour(id - MSG_COLOUR_FIRST);
    } else if (id >= MSG_DELAY_FIRST && id <= MSG_DELAY_LAST) {
        SetDelay(id - 1000);
        // Stores delay_, the value SetDelay settled on, and not the raw id.
        write_int("DELAY", delay_);
    }
}

// The choice goes to the settings first and LoadFont reads it back, so a chosen font and one found
// at the next start are built the same way.
void PLXMessageWindow::ChooseFont() {
    wxFontData data;
    data.SetInitialFont(font_);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    LKDetValue(kMessagesSection, "FontName", chosen.GetFaceName().utf8_str());
    write_int("CharSet", 0);
    write_int("FontHeight", chosen.GetPixelSize().y);
    write_int("FontWidth", 0);
    write_int("FontWeight", chosen.GetNumericWeight());
    LoadFont();
}

void PLXMessageWindow::ChooseColour(int entry) {
    // RunCommand lets through ids up to MSG_COLOUR_LAST, which can lie past the end of the
    // palette.
    if (entry >= palette_.size()) return;
    const MessageRgb old = palette_.at(entry);
    wxColourData data;
    data.SetColour(wxColour(old.red, old.green, old.blue));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxColour c = dialog.GetColourData().GetColour();
    palette_.Store(entry, MessageRgb{c.Red(), c.Green(), c.Blue()});
    // Colours added while painting have no menu item, so only the palette changes for them.
    if (wxMenuItem* item = menu_->FindItem(MSG_COLOUR_FIRST + entry)) {
        wxBitmap swatch = item->GetBitmap();
        if (swatch.IsOk()) {
            wxMemoryDC dc(swatch);
            dc.SetBackground(wxBrush(c));
            dc.Clear();
            // The DC is still alive here, so the bitmap must be deselected before the item takes
            // it.
            dc.SelectObject(wxNullBitmap);
            item->SetBitmap(swatch);
        }
    }
    Refresh();
}

// Copies the ring's texts into strings, newest first, so that the callers keep no pointers into
// the ring.
std::vector<std::string> PLXMessageWindow::Texts(bool last_run) const {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    std::vector<std::string> all(texts, texts + n);
    return last_run ? Last_Run(all) : all;
}

void PLXMessageWindow::CopyToClipboard(bool last_run) {
    // The text is taken before the clipboard is opened, so messages posted while a Retry box is up
    // are not in it.
    const std::string text = Messages_Text(Texts(last_run));
    const char* caption = "Pellix Console Clipboard Status";
    if (!retry(this, "Clipboard Locked by another application", caption, [] { return wxTheClipboard->Open(); }))
        return;
    const bool cleared = retry(this, "Can't clear clipboard", caption, [] {
        wxTheClipboard->Clear();
        return true;
    });
    // The clipboard takes ownership of the data object, so it is not deleted here.
    if (cleared) wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.c_str())));
    // Every path that opened the clipboard must come through here, or other programs would stay
    // locked out.
    wxTheClipboard->Close();
}

void PLXMessageWindow::SaveToFile(bool last_run) {
    wxFileDialog dialog(this, "Choose a File to Save Messages", wxEmptyString, wxEmptyString,
                        "LOG Files (log)|*.log|All Files (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = dialog.GetPath().utf8_string();
    // The texts are read after the dialog closes, so messages posted while it was open are saved
    // too.
    if (!pellix::platform::durable_write_file(path, Messages_Text(Texts(last_run)),
                                              pellix::platform::target_file_mode(path), ".messages-")) {
        wxMessageBox("Can't write " + dialog.GetPath() + ": " + wxString::FromUTF8(pellix::platform::failure_cause(errno)),
                     "WARNING", wxOK | wxICON_ERROR, this);
    }
}
