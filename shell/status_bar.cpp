#include "shell/status_bar.h"

#include <algorithm>
#include <vector>

#include <wx/thread.h>

#include "dvi/engine/engine_files.h"
#include "dvi/making_notice.h"
#include "dvi/time_record.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyStatusBar, wxStatusBar);

wxBEGIN_EVENT_TABLE(MyStatusBar, wxStatusBar)
    EVT_SIZE(MyStatusBar::OnSize)
    EVT_BUTTON(wxID_ANY, MyStatusBar::OnAlarmButton)
wxEND_EVENT_TABLE()

MyStatusBar::MyStatusBar(wxWindow* parent, int n, int v)
    : KeptDefaultAttributes<wxStatusBar>(parent, wxID_ANY, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE),
      fields_(std::clamp(n, 1, MAX_FIELDS)), extra_(v) {
    std::vector<int> widths(fields_ + 1, 70);
    widths[0] = 20;
    if (fields_ > 6) widths[6] = 120;
    widths[fields_ - 1] = -1;
    widths[fields_] = extra_;
    LayOut(widths.data(), fields_ + 1);
    SetMinHeight(v);
    // Before the toolkit's own paint handler, which draws the fields.
    Bind(wxEVT_PAINT, &MyStatusBar::OnPaint, this);
    for (int i = 0; i < fields_; ++i) SetStatusText(i == 0 ? " * " : i == fields_ - 1 ? "" : "---", i);
}

void MyStatusBar::LayOut(const int* widths, int count) {
    std::vector<int> styles(count, wxSB_RAISED);
    SetFieldsCount(count, widths);
    SetStatusStyles(count, styles.data());
}

int MyStatusBar::AddChildWindow(wxWindow* child) {
    if (!child || children_ == MAX_CHILDREN) return 0;
    std::vector<int> widths = FieldWidths();
    widths.pop_back();
    widths.push_back(child->GetSize().GetWidth());
    widths.push_back(extra_);
    child_[children_++] = child;
    LayOut(widths.data(), static_cast<int>(widths.size()));
    PlaceChildren();
    return children_;
}

std::vector<int> MyStatusBar::FieldWidths() const {
    std::vector<int> widths;
    for (int i = 0; i < GetFieldsCount(); ++i) widths.push_back(GetStatusWidth(i));
    return widths;
}

void MyStatusBar::SetFieldWidth(int field, int width) {
    if (field < 0 || field >= GetFieldsCount() || GetStatusWidth(field) == width) return;
    std::vector<int> widths = FieldWidths();
    widths[field] = width;
    LayOut(widths.data(), static_cast<int>(widths.size()));
    PlaceChildren();
}

int MyStatusBar::RemoveChildWindow(int id) {
    int found = -1;
    for (int i = 0; i < children_ && found < 0; ++i)
        if (child_[i]->GetId() == id) found = i;
    if (found < 0) return 0;
    child_[found]->Destroy();
    std::copy(child_ + found + 1, child_ + children_, child_ + found);
    child_[--children_] = nullptr;
    std::vector<int> widths = FieldWidths();
    widths.pop_back();
    widths.back() = extra_;
    LayOut(widths.data(), static_cast<int>(widths.size()));
    PlaceChildren();
    return 1;
}

// Child i sits in field n + c - 1 - i: the first one next to the extra
// field, later ones to its left, each centred in its field.
void MyStatusBar::PlaceChildren() {
    for (int i = 0; i < children_; ++i) {
        wxRect field;
        if (!GetFieldRect(fields_ + children_ - 1 - i, field)) continue;
        const wxSize size = child_[i]->GetSize();
        child_[i]->Move(field.x + (field.width - size.GetWidth()) / 2, field.y + (field.height - size.GetHeight()) / 2);
    }
}

void MyStatusBar::DoUpdateStatusText(int number) {
    wxRect rect;
    if (!GetFieldRect(number, rect)) return;
    Refresh(true, &rect);
    // The engine's field: an engine call paints while it waits, and the
    // page indicator changes with the preview, which paints anyway.
    if (number == StatusFieldOfId(TeXLink::STATUS_FIELD_TEX)) return;
    const auto now = clock_();
    if (!text_unpainted_) {
        text_unpainted_ = true;
        unpainted_since_ = now;
        return;
    }
    // The program has been busy since an earlier text and has not painted.
    if (now - unpainted_since_ < kImmediatePaintGap) return;
    unpainted_since_ = now;
    Update();
}

void MyStatusBar::OnPaint(wxPaintEvent& event) {
    text_unpainted_ = false;
    // "status TIME TEXT": the engine's field as the bar paints it, for the
    // tests and benches that follow the program.
    if (Time_Record_On())
        Time_Record_Line("status", GetStatusText(StatusFieldOfId(TeXLink::STATUS_FIELD_TEX)).utf8_str());
    event.Skip();
}

void MyStatusBar::OnSize(wxSizeEvent& event) {
    PlaceChildren();
    event.Skip();
}

void MyStatusBar::OnAlarmButton(wxCommandEvent& event) { ScrEvent(nullptr, "$AlarmButton", 1, event.GetId()); }

int StatusFieldOfId(int field_id) {
    static constexpr int kFields[] = {1, 4, 2, 3, 7, 5, 6};
    return field_id >= 301 && field_id <= 307 ? kFields[field_id - 301] : 0;
}

void SetScriptStatusText(int field_id, const char* text) {
    if (!App_MainFrame) return;
    const int field = StatusFieldOfId(field_id);
    if (field < App_MainFrame->StatusBar()->ScriptFieldCount())
        App_MainFrame->StatusBar()->SetStatusText(wxString::FromUTF8(text), field);
}

void Paint_Status_Bar_Now() {
    if (App_MainFrame && wxIsMainThread()) App_MainFrame->StatusBar()->Update();
}

namespace {

// What a field takes besides its text: its bevel and the toolkit's margin
// on either side.
constexpr int kFieldMargins = 16;

}  // namespace

void Show_Making_Notice(const char* state) {
    if (!App_MainFrame || !wxIsMainThread()) return;
    MyStatusBar* bar = App_MainFrame->StatusBar();
    const int field = StatusFieldOfId(TeXLink::STATUS_FIELD_TEX);
    if (field >= bar->ScriptFieldCount()) return;
    // What the field said before the wait (the page indicator) comes back
    // after it.
    static wxString before;
    static int width_before = 0;
    static bool shown = false;
    if (!state) {
        if (shown) {
            bar->SetStatusText(before, field);
            bar->SetFieldWidth(field, width_before);
        }
        shown = false;
        return;
    }
    if (!shown) {
        before = bar->GetStatusText(field);
        width_before = bar->GetStatusWidth(field);
    }
    shown = true;
    // The field widens for the notice while it shows: cut to its first
    // word it would no longer say which font the wait is for.
    const wxString notice = wxString::FromUTF8(Making_Notice(state).c_str());
    const int needed = bar->GetTextExtent(notice).x + kFieldMargins;
    if (needed > bar->GetStatusWidth(field)) bar->SetFieldWidth(field, needed);
    bar->SetStatusText(notice, field);
    Paint_Status_Bar_Now();
}
