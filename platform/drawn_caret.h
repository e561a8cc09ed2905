// A caret its window draws. wxWidgets' own caret on GTK saves the pixels
// under it by reading them back from the window (a round trip to the X
// server) each time it shows itself: 10 to 30 ms at each blink, and at
// every key that moves or resizes it. This one keeps its place, size,
// visibility and blinking and tells its window, which inverts the caret's
// pixels in the image it paints from. Header only: the windows that use it
// link wxWidgets themselves.
#pragma once

#include <algorithm>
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
    // One blink (the timer's, every wxCaret::GetBlinkTime()). After
    // BLINK_FOR_MS without a move the caret stays shown and the blinking
    // stops, until it moves, changes or the focus comes back.
    void BlinkOnce() {
        if (++blinks_ >= BlinksBeforeRest()) {
            timer_.Stop();
            blink_on_ = true;
        } else {
            blink_on_ = !blink_on_;
        }
        tell();
    }
    // Whether the caret blinks now.
    bool Blinking() const { return timer_.IsRunning(); }

    // As GTK's own text fields (its gtk-cursor-blink-timeout, 10 s): each
    // blink wakes the program and repaints the caret, which a program at
    // rest need not pay for.
    static constexpr int BLINK_FOR_MS = 10000;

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

    // At least one blink off and back on.
    static int BlinksBeforeRest() {
        const int period = GetBlinkTime();
        return period > 0 ? std::max(2, BLINK_FOR_MS / period) : 2;
    }

    void restart() {
        blink_on_ = true;
        blinks_ = 0;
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
    int blinks_ = 0;  // since the caret last moved, changed or got the focus
};
