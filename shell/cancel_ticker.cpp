#include "shell/cancel_ticker.h"

CancelTick CancelTicker::tick(bool running, bool notice, int* elapsed_ms) {
    CancelTick action;
    if (!running) {
        if (shown_) {
            shown_ = false;
            action.hide = true;
        }
        return action;
    }
    if (!notice) *elapsed_ms += TICK_MS;
    if (*elapsed_ms < SHOW_AFTER_MS) {
        // A new call has started (the link cleared the counter) while the
        // window still showed the last one, whose end no tick saw.
        if (shown_) {
            shown_ = false;
            action.hide = true;
        }
        return action;
    }
    if (!shown_) {
        shown_ = true;
        action.show = true;
    }
    const int phase = (*elapsed_ms / PHASE_MS) % 2;
    if (phase != phase_) {
        phase_ = phase;
        action.repaint = true;
    }
    return action;
}
