// What the cancel window does on each tick of its timer, apart from the
// window itself: it counts how long the engine has been working and says
// when the window shows, hides, or changes its colour.
#pragma once

struct CancelTick {
    bool show = false;     // place the window and show it
    bool hide = false;     // hide it
    bool repaint = false;  // its colour phase changed
};

class CancelTicker {
public:
    static constexpr int TICK_MS = 50;
    // An engine call shorter than this never shows the window.
    static constexpr int SHOW_AFTER_MS = 1000;
    // The text alternates between two colours this often.
    static constexpr int PHASE_MS = 300;

    // One tick. running: the engine works; notice: Lokadis shows that it
    // is making a file, which does not count as working. elapsed_ms is the
    // counter shared with the engine link (cleared by it around each call).
    CancelTick tick(bool running, bool notice, int* elapsed_ms);

    bool shown() const { return shown_; }
    // 0 or 1; the window paints cyan in phase 0 and red in phase 1.
    int phase() const { return phase_; }

private:
    bool shown_ = false;
    int phase_ = 0;
};
