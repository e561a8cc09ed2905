// Fetchy's windows: the main window "Downloading Files from Internet" and
// the progress panel inside it (the label, the bar, the byte count, Start
// and Cancel). They show what the worker reports; the worker itself is
// started and owned by the application.
#pragma once

#include <functional>
#include <string>
#include <wx/frame.h>
#include <wx/panel.h>

class wxButton;
class wxGauge;
class wxStaticText;

namespace fetchy {

struct FetchyOptions;

class FetchyPanel : public wxPanel {
public:
    // `start` runs when Start is pressed the first time; `cancel` when
    // Cancel is pressed.
    FetchyPanel(wxWindow* parent, const FetchyOptions& options, std::function<void()> start,
                std::function<void()> cancel);

    void ShowProgress(int position, const std::string& text);

private:
    void OnStart();

    wxStaticText* label_;
    wxGauge* progress_;
    wxStaticText* transferred_caption_;
    wxStaticText* transferred_;
    wxStaticText* hint_;
    wxButton* start_button_;
    std::function<void()> start_;
    bool started_ = false;
};

class FetchyFrame : public wxFrame {
public:
    // `closing` runs once when the window closes, whatever closes it.
    FetchyFrame(const FetchyOptions& options, std::function<void()> start,
                std::function<void()> cancel, std::function<void()> closing);

    FetchyPanel* panel() const { return panel_; }

private:
    FetchyPanel* panel_;
    std::function<void()> closing_;
};

}  // namespace fetchy
