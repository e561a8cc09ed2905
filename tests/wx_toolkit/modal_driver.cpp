#include "tests/wx_toolkit/modal_driver.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace pellix::testing {

namespace {

constexpr int kTickMilliseconds = 50;

}  // namespace

Modal_Driver::Modal_Driver(std::vector<Step> steps, double seconds)
    : steps_(std::move(steps)), windows_at_start_(Viewable_Top_Windows(true)), seconds_(seconds)
{
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(kTickMilliseconds);
}

Modal_Driver::~Modal_Driver() { timer_.Stop(); }

void Modal_Driver::Tick()
{
    // The watchdog also ends a loop that a step's own action opened.
    if (clock_.Time() > seconds_ * 1000) {
        if (!Finished()) timed_out_ = true;
        if (timed_out_) End_What_Is_Open();
        return;
    }
    if (acting_ || Finished() || !steps_[next_].ready()) return;
    // Counted when done: an action may open another loop and return only
    // when that ends.
    acting_ = true;
    steps_[next_].act();
    ++next_;
    acting_ = false;
}

void Modal_Driver::End_What_Is_Open()
{
    // One a tick: the one below shows once the top one has gone.
    if (wxDialog* dialog = Shown_Modal_Dialog()) dialog->EndModal(wxID_CANCEL);
    if (Viewable_Top_Windows(true) > windows_at_start_) Press_Key("Escape");
}

wxDialog* Shown_Modal_Dialog()
{
    wxDialog* top = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal() && dialog->IsShown())
            top = dialog;
    return top;
}

Modal_Driver::Step Close_With_Escape(const wxClassInfo* kind, std::string* title)
{
    // The key goes to the screen's top window: the dialog once the server
    // shows every window the program shows.
    return {std::string("a dialog of ") + wxString(kind->GetClassName()).utf8_string(),
            [kind] {
                wxDialog* dialog = Shown_Modal_Dialog();
                int shown = 0;
                for (wxWindow* window : wxTopLevelWindows) shown += window->IsShown();
                return dialog && dialog->IsKindOf(kind) && Viewable_Top_Windows() >= shown;
            },
            [title] {
                *title = Shown_Modal_Dialog()->GetTitle().utf8_string();
                Press_Key("Escape");
            }};
}

int File_Dialog_Recorder::Enter(wxDialog* dialog)
{
    auto* files = wxDynamicCast(dialog, wxFileDialog);
    if (!files) return wxID_NONE;
    asked.push_back(
        {files->GetMessage().utf8_string(), files->HasFlag(wxFD_SAVE) && files->HasFlag(wxFD_OVERWRITE_PROMPT)});
    return wxID_CANCEL;
}

bool Choose_From_Context_Menu(wxWindow* window, int x, int y, const std::vector<std::string>& keys,
                              std::string* why)
{
    // The menu is open for keys once the toolkit says so and its window
    // shows (a window on the screen alone may be a tooltip); keys that
    // choose nothing leave it open, for the driver to close.
    bool opened = false, closed = false;
    const auto open = [&opened](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    };
    const auto close = [&closed](wxMenuEvent& event) {
        closed = true;
        event.Skip();
    };
    // Counted once the window's own top level shows.
    if (!Focus_In(window, why)) return false;
    const int windows = Viewable_Top_Windows(true);
    window->Bind(wxEVT_MENU_OPEN, open);
    window->Bind(wxEVT_MENU_CLOSE, close);
    const wxWeakRef<wxWindow> still_there(window);
    Modal_Driver menu({{"the context menu to open",
                        [&] { return opened && Viewable_Top_Windows(true) > windows; },
                        [&keys] {
                            for (const std::string& key : keys) Press_Grabbed_Key(key);
                        }},
                       {"the context menu to close after its keys", [&closed] { return closed; }, [] {}}},
                      30);
    // The menu's loop, and any dialog its command runs, end inside the
    // wait.
    const bool clicked = Click_In(window, x, y, 3, 1, why);
    const bool answered = clicked && Run_Wx_Events_Until([&] { return menu.Finished() || menu.Timed_Out(); }, 40);
    // The chosen command may have closed the window.
    if (still_there) {
        window->Unbind(wxEVT_MENU_OPEN, open);
        window->Unbind(wxEVT_MENU_CLOSE, close);
    }
    if (clicked && !(answered && menu.Finished())) *why = "no end to " + menu.Waiting_For();
    return clicked && answered && menu.Finished();
}

}  // namespace pellix::testing
