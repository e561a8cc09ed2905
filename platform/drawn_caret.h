// A caret its window draws. wxWidgets' own caret on GTK saves the pixels
// under it by reading them back from the window (a round trip to the X
// server) each time it shows itself: 10 to 30 ms at each blink, and at
// every key that moves or resizes it. This one only keeps its place, size
// and visibility and tells its window, which inverts the caret's pixels in
// the image it paints from and blinks it. Header only: the windows that
// use it link wxWidgets themselves.
#pragma once

#include <functional>

#include <wx/caret.h>

class DrawnCaret : public wxCaret {
public:
    // `changed` runs after every change of place, size, visibility or
    // focus.
    DrawnCaret(wxWindow* window, int width, int height, std::function<void()> changed)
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
