// A caret its window draws. wxWidgets' own caret on GTK saves the pixels
// under it by reading them back from the window (a round trip to the X
// server) each time it shows itself: 10 to 30 ms at each blink, and at
// every key that moves or resizes it. This one keeps its place, size,
// visibility and blinking and tells its window, which inverts the caret's
// pixels in the image it paints from. Header only: the windows that use it
// link wxWidgets themselves.
#pragma once

#include <functional>

#include <wx/caret.h>
#include <wx/timer.h>

class DrawnCaret : public wxCaret {
public:
    // `changed` runs whenever what the window shows of the caret may have
    // changed: its place, size or visibility, the focus, or a blink.
    DrawnCaret(wxWindow* window, int width, int height, std::function<void()> changed)
        : wxCaret(window, width, height), changed_(std::move(changed)), timer_(this) {}

    // The window's focus, which the window follows itself: the caret
    // blinks only with it.
    void SetFocused(bool focused) {
        focused_ = focused;
        restart();
    }
    // Whether the caret is to be drawn now: visible, and with the focus
    // in the shown half of its blinking.
    bool Shown() const { return IsVisible() && (!focused_ || blink_on_); }
    // One blink (the timer's, every wxCaret::GetBlinkTime()).
    void BlinkOnce() {
        blink_on_ = !blink_on_;
        tell();
    }

    void OnSetFocus() override {}
    void OnKillFocus() override {}

protected:
    // A caret moved, resized or shown again shows at once and blinks from
    // there.
    void DoShow() override { restart(); }
    void DoHide() override { restart(); }
    void DoMove() override { restart(); }
    void DoSize() override { restart(); }

private:
    class BlinkTimer : public wxTimer {
    public:
        explicit BlinkTimer(DrawnCaret* caret) : caret_(caret) {}
        void Notify() override { caret_->BlinkOnce(); }

    private:
        DrawnCaret* caret_;
    };

    void restart() {
        blink_on_ = true;
        if (focused_ && IsVisible() && GetBlinkTime() > 0)
            timer_.Start(GetBlinkTime());
        else
            timer_.Stop();
        tell();
    }
    void tell() {
        if (changed_) changed_();
    }

    std::function<void()> changed_;
    BlinkTimer timer_;
    bool focused_ = false;
    bool blink_on_ = true;
};
