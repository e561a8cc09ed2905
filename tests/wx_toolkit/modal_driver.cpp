#include "tests/wx_toolkit/modal_driver.h"

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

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
    if (acting_) return;
    if (clock_.Time() > seconds_ * 1000) {
        if (!Finished()) timed_out_ = true;
        if (timed_out_) End_What_Is_Open();
        return;
    }
    if (Finished() || !steps_[next_].ready()) return;
    acting_ = true;
    // Counted first: the step may open the next loop and return only when
    // it ends.
    const Step& step = steps_[next_++];
    step.act();
    acting_ = false;
}

void Modal_Driver::End_What_Is_Open()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = wxDynamicCast(window, wxDialog);
        if (dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    }
    if (Viewable_Top_Windows(true) > windows_at_start_) Press_Key("Escape");
}

bool Choose_From_Context_Menu(wxWindow* window, int x, int y, const std::vector<std::string>& keys,
                              std::string* why)
{
    // The menu is open for keys once the toolkit says so and its window
    // shows (a window on the screen alone may be a tooltip).
    bool opened = false;
    const auto open = [&opened](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    };
    // Counted once the window's own top level shows.
    if (!Focus_In(window, why)) return false;
    const int windows = Viewable_Top_Windows(true);
    window->Bind(wxEVT_MENU_OPEN, open);
    Modal_Driver menu({{"the context menu",
                        [&] { return opened && Viewable_Top_Windows(true) > windows; },
                        [&keys] {
                            for (const std::string& key : keys) Press_Grabbed_Key(key);
                        }}},
                      30);
    // The menu's loop, and any dialog its command runs, end inside the
    // wait: it sees the driver finished only after both.
    const bool clicked = Click_In(window, x, y, 3, 1, why);
    const bool answered = clicked && Run_Wx_Events_Until([&] { return menu.Finished() || menu.Timed_Out(); }, 40);
    window->Unbind(wxEVT_MENU_OPEN, open);
    if (clicked && !(answered && menu.Finished())) *why = "no menu showed after the right click";
    return clicked && answered && menu.Finished();
}

}  // namespace pellix::testing
