// FetchyUi over the wx windows. The worker calls it from its own thread:
// every call is carried to the GUI thread; the calls that answer wait for
// the answer, and give up with a harmless one once the program is ending,
// so the worker never waits on a window that is gone.
#pragma once

#include <atomic>
#include <chrono>

#include "apps/fetchy/fetchy_ui.h"

class wxWindow;

namespace fetchy {

class FetchyFrame;

// Fetchy's error box. In test runs (PELLIX_SCRIVLA_ANSWER set, as for the
// suite's other programs) nobody is there to press OK: the text goes to
// the standard error instead.
void ErrorBox(const std::string& text, const std::string& caption, wxWindow* parent);

class WxFetchyUi : public FetchyUi {
public:
    // Called on the GUI thread: the main window, or nullptr once it is gone.
    void SetFrame(FetchyFrame* frame) { frame_ = frame; }
    // The event loop has ended: nothing more reaches the GUI thread.
    void SetEnding() { ending_ = true; }

    void ShowProgress(int position, const std::string& text) override;
    void ShowBox(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool IsParentWindow(std::uint32_t window) override;
    bool PostToParent(std::uint32_t window, int id) override;
    void CloseMainWindow() override;

private:
    FetchyFrame* frame_ = nullptr;  // GUI thread only
    std::atomic<bool> ending_{false};
    // Worker thread only: when and where the bar was last moved.
    std::chrono::steady_clock::time_point last_progress_{};
    int last_position_ = -1;
};

}  // namespace fetchy
