/*
 * Builds the progress window and turns its buttons and its closing into calls to the functions
 * handed in by the application. FetchyFrame wraps one FetchyPanel and passes start and cancel down
 * to it, keeping only the closing function for itself. Start, pressed or automatic, goes through
 * OnStart, which swaps the hint for the byte count before it calls out. Progress then comes back
 * through ShowProgress.
 */
#include "apps/fetchy/fetchy_frame.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "apps/fetchy/download_display.h"
#include "apps/fetchy/fetchy_options.h"

namespace fetchy {
namespace {

// The panel's size in dialog units, and its font.
const wxSize kPanelDialogUnits(200, 58);
constexpr int kFontPoints = 10;

}  // namespace

FetchyPanel::FetchyPanel(wxWindow* parent, const FetchyOptions& options,
                         std::function<void()> start, std::function<void()> cancel)
    : wxPanel(parent), start_(std::move(start)) {
    // Set before the controls are created, so that they take the font over from the panel.
    SetFont(wxFont(kFontPoints, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   "Arial"));
    const std::string label =
        options.label.empty() ? MakeDownloadLabel(options.url) : options.label;

    auto* downloading_caption = new wxStaticText(this, wxID_ANY, "Downloading:");
    label_ = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition,
                              wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    progress_ = new wxGauge(this, wxID_ANY, 100);
    transferred_caption_ = new wxStaticText(this, wxID_ANY, "Transfered:");
    transferred_ = new wxStaticText(this, wxID_ANY, "Initializing ...");
    hint_ = new wxStaticText(this, wxID_ANY, "To start downloading click [Start] button.");
    start_button_ = new wxButton(this, wxID_OK, "Start");
    auto* cancel_button = new wxButton(this, wxID_CANCEL, "Cancel");

    const int gap = ConvertDialogToPixels(wxSize(4, 4)).x;
    auto* label_row = new wxBoxSizer(wxHORIZONTAL);
    label_row->Add(downloading_caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    label_row->Add(label_, 1, wxALIGN_CENTER_VERTICAL);
    // The byte count and the hint take the same place: one is shown.
    auto* count_row = new wxBoxSizer(wxHORIZONTAL);
    count_row->Add(transferred_caption_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    count_row->Add(transferred_, 1, wxALIGN_CENTER_VERTICAL);
    count_row->Add(hint_, 1, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(start_button_, 0, wxRIGHT, gap);
    buttons->Add(cancel_button);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label_row, 0, wxEXPAND | wxALL, gap);
    column->Add(progress_, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    column->Add(count_row, 0, wxEXPAND | wxALL, gap);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    column->SetMinSize(ConvertDialogToPixels(kPanelDialogUnits));
    SetSizer(column);

    // Hidden before FetchyFrame fits itself around the panel, so the row is first measured with
    // the hint alone.
    transferred_caption_->Hide();
    transferred_->Hide();
    start_button_->SetDefault();

    start_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); });
    // The panel has no field for this function, so the handler owns it.
    cancel_button->Bind(wxEVT_BUTTON, [cancel = std::move(cancel)](wxCommandEvent&) { cancel(); });
    // CallAfter leaves the start to the event loop. A direct call would run start_ inside this
    // constructor, before the frame has its panel_ and before the application has given the frame
    // to its FetchyUi.
    if (options.auto_start)
        CallAfter(&FetchyPanel::OnStart);
}

void FetchyPanel::OnStart() {
    // An automatic start and a press of Start can both arrive here. A second start_ would assign a
    // new thread over the application's running worker_, which ends the program.
    if (started_)
        return;
    started_ = true;
    hint_->Hide();
    transferred_caption_->Show();
    transferred_->Show();
    start_button_->Disable();
    // Showing and hiding controls does not move them; the sizers have to share out the row again.
    Layout();
    start_();
}

void FetchyPanel::ShowProgress(int position, const std::string& text) {
    // The bar was made with a range of 100, so position is a percentage from 0 to 100.
    progress_->SetValue(position);
    transferred_->SetLabel(wxString::FromUTF8(text));
}

FetchyFrame::FetchyFrame(const FetchyOptions& options, std::function<void()> start,
                         std::function<void()> cancel, std::function<void()> closing)
    : wxFrame(nullptr, wxID_ANY, "Downloading Files from Internet", wxDefaultPosition,
              wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxCLIP_CHILDREN),
      closing_(std::move(closing)) {
    panel_ = new FetchyPanel(this, options, std::move(start), std::move(cancel));
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(panel_, 1, wxEXPAND);
    SetSizerAndFit(fill);
    Centre(wxBOTH);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // The function is moved out and the field cleared before the call, so another close event
        // finds nothing to run. It runs before Destroy, while the frame still exists, so the
        // application can drop its pointers to it first.
        if (closing_) {
            auto closing = std::move(closing_);
            closing_ = nullptr;
            closing();
        }
        Destroy();
    });
}

}  // namespace fetchy
