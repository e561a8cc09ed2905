// The frame's status bar: the script's text fields, then the strip of the
// script's alarm buttons, then a fixed extra field.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <wx/statusbr.h>

#include "platform/kept_default_attributes.h"

class MyStatusBar : public KeptDefaultAttributes<wxStatusBar> {
public:
    // n script fields (at most 16) and an extra field of width v.
    MyStatusBar(wxWindow* parent, int n, int v);

    // Appends a child in a field of its own width just left of the extra
    // field's neighbours; 0 when child is none or 32 are there, else the
    // new child count.
    int AddChildWindow(wxWindow* child);
    // Destroys the first child with that window id; 1, or 0 when none.
    int RemoveChildWindow(int id);

    int ScriptFieldCount() const { return fields_; }
    // Gives field (counted from 0) that width in pixels (-1 variable),
    // the others keeping theirs.
    void SetFieldWidth(int field, int width);

    // The clock a text's wait for its paint is measured on; the steady
    // clock unless set (a test's clock advances without sleeping).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }

protected:
    // Repaints the field with the frame's next paint. wxWidgets paints at
    // once, so that a text set before a long operation shows during it; on
    // GTK that paints every invalid part of the frame (the source view's
    // row after each key, the preview), and on a key it came before the
    // engine's call, which the key's pixels wait for. So a text paints at
    // once only when an earlier one has waited kImmediatePaintGap unpainted
    // (the program is busy without painting), and the engine's own field
    // never at once, as the windows paint while an engine call waits.
    void DoUpdateStatusText(int number) override;

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnAlarmButton(wxCommandEvent& event);
    void LayOut(const int* widths, int count);
    std::vector<int> FieldWidths() const;
    void PlaceChildren();

    static constexpr int MAX_FIELDS = 16;
    static constexpr int MAX_CHILDREN = 32;
    int fields_;
    int extra_;
    int children_ = 0;
    wxWindow* child_[MAX_CHILDREN] = {};
    static constexpr std::chrono::milliseconds kImmediatePaintGap{250};
    // A text set since the bar last painted, and since when.
    bool text_unpainted_ = false;
    std::chrono::steady_clock::time_point unpainted_since_{};
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(MyStatusBar);
    wxDECLARE_EVENT_TABLE();

public:
    MyStatusBar() : fields_(0), extra_(0) {}
};

// The bar field that a script text id names: 301..307 address fields 1, 4,
// 2, 3, 7, 5 and 6 (position, mode and the TeX state to the left, the page
// indicator and pointer position in their wider fields, a link's text in
// the variable one); any other id addresses field 0.
int StatusFieldOfId(int field_id);

// The script's status-bar field id of the main frame's bar; nothing
// without a frame or for a field the bar lacks.
void SetScriptStatusText(int field_id, const char* text);

// Paints the main frame's bar at once (on the GUI thread only): a long
// wait that paints nothing else meanwhile shows what it waits for.
void Paint_Status_Bar_Now();

// The state notifier of a program without the engine (Sevok, and Scrivla
// before it loads the engine): what Lokadis makes or downloads for the
// pages, as Making_Notice says it, in the TeX state field, painted at
// once; the field's text comes back after the wait.
void Show_Making_Notice(const char* state);
