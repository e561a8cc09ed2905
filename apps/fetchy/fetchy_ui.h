// What the download worker and the update check ask of the program's
// windows. The worker runs on its own thread: an implementation carries
// each call over to the GUI thread; the calls that answer (AskYesNo,
// PostToParent) wait for the answer.
#pragma once

#include <cstdint>
#include <string>

namespace fetchy {

class FetchyUi {
public:
    virtual ~FetchyUi() = default;

    // Progress bar position (0..100) and the byte-count text.
    virtual void ShowProgress(int position, const std::string& text) = 0;
    // A message box with an error icon.
    virtual void ShowBox(const std::string& text, const std::string& caption) = 0;
    // A Yes/No box with a question icon; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // Whether `window` is a live window of this user.
    virtual bool IsParentWindow(std::uint32_t window) = 0;
    // Sends WM_COMMAND `id` to `window`; false when it cannot be delivered.
    virtual bool PostToParent(std::uint32_t window, int id) = 0;
    // Closes the main window, which ends the program.
    virtual void CloseMainWindow() = 0;
};

}  // namespace fetchy
