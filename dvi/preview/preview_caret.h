// The preview's caret. The toolkit's own caret on GTK saves the pixels
// under it by reading them back from the window (from the X server) each
// time it shows itself: 10 to 30 ms whenever the caret changes size, as it
// does at every jump to a line of another height. This one only keeps its
// place, size and visibility and tells the view, which inverts the caret's
// pixels on the image it composed and paints from.
#pragma once

#include <functional>

#include <wx/caret.h>

class PreviewCaret : public wxCaret {
public:
    // `changed` runs after every change of place, size, visibility or
    // focus.
    PreviewCaret(wxWindow* window, int width, int height, std::function<void()> changed)
        : wxCaret(window, width, height), changed_(std::move(changed)) {}

    void OnSetFocus() override { tell(); }
    void OnKillFocus() override { tell(); }

protected:
    void DoShow() override { tell(); }
    void DoHide() override { tell(); }
    void DoMove() override { tell(); }
    void DoSize() override { tell(); }

private:
    void tell() {
        if (changed_) changed_();
    }
    std::function<void()> changed_;
};
