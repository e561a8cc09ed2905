#include "apps/fetchy/wx_fetchy_ui.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "apps/fetchy/fetchy_frame.h"
#include "apps/fetchy/parent_window.h"

namespace fetchy {
namespace {

// The bar and the count are redrawn at most this often; a fast download
// would otherwise flood the GUI thread with one event per block.
constexpr std::chrono::milliseconds kProgressInterval(50);
constexpr std::chrono::milliseconds kEndingPoll(50);

// Runs `call` on the GUI thread and returns its answer; `fallback` when
// the program ends before the GUI thread gets to it.
template <typename Result>
Result OnGuiThread(const std::atomic<bool>& ending, std::function<Result()> call, Result fallback) {
    if (wxIsMainThread())
        return call();
    auto answer = std::make_shared<std::promise<Result>>();
    std::future<Result> future = answer->get_future();
    wxTheApp->CallAfter([answer, call = std::move(call)] { answer->set_value(call()); });
    while (future.wait_for(kEndingPoll) != std::future_status::ready)
        if (ending)
            return fallback;
    return future.get();
}

// A box shows the server's reply as it came: text that is not UTF-8 is
// shown byte by byte as Latin-1 rather than as an empty box.
wxString Shown(const std::string& text) {
    wxString shown = wxString::FromUTF8(text);
    if (shown.empty() && !text.empty())
        shown = wxString(text.data(), wxConvISO8859_1, text.size());
    return shown;
}

}  // namespace

void ErrorBox(const std::string& text, const std::string& caption, wxWindow* parent) {
    if (std::getenv("PELLIX_SCRIVLA_ANSWER"))
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    else
        wxMessageBox(Shown(text), Shown(caption), wxOK | wxICON_ERROR, parent);
}

void WxFetchyUi::ShowProgress(int position, const std::string& text) {
    // The bar reaching its end is shown at once; a download of unknown
    // size stays there, and its count goes by the clock like the rest.
    const auto now = std::chrono::steady_clock::now();
    const bool reaches_end = position == 100 && last_position_ != 100;
    if (!reaches_end && now - last_progress_ < kProgressInterval)
        return;
    last_progress_ = now;
    last_position_ = position;
    wxTheApp->CallAfter([this, position, text] {
        if (frame_)
            frame_->panel()->ShowProgress(position, text);
    });
}

void WxFetchyUi::ShowBox(const std::string& text, const std::string& caption) {
    OnGuiThread<bool>(
        ending_,
        [this, text, caption] {
            // After the window has closed nobody waits for the box.
            if (frame_)
                ErrorBox(text, caption, frame_);
            return true;
        },
        false);
}

bool WxFetchyUi::AskYesNo(const std::string& text, const std::string& caption) {
    return OnGuiThread<bool>(
        ending_,
        [this, text, caption] {
            return frame_ && wxMessageBox(Shown(text), Shown(caption), wxYES_NO | wxICON_QUESTION,
                                          frame_) == wxYES;
        },
        false);
}

bool WxFetchyUi::IsParentWindow(std::uint32_t window) {
    return IsLiveWindow(window);
}

bool WxFetchyUi::PostToParent(std::uint32_t window, int id) {
    return OnGuiThread<bool>(
        ending_, [window, id] { return PostWindowCommand(window, id); }, false);
}

void WxFetchyUi::CloseMainWindow() {
    wxTheApp->CallAfter([this] {
        if (frame_)
            frame_->Close(true);
    });
}

}  // namespace fetchy
